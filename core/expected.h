// A value, or the text that says in the user's words why there is none: what the pedal link, the services and
// the files hand each other before it becomes a command's answer. Errors are values; nothing here throws as
// long as a value is read only after checking for one.
#pragma once

#include <expected>
#include <string>

namespace vkt::core {

template <typename T>
using Expected = std::expected<T, std::string>;

}  // namespace vkt::core
