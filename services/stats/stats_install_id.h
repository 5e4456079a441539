// The installation id of the usage statistics: a random version-4 UUID, the only identifier they carry.
#pragma once

#include <optional>
#include <string>

namespace vkt::services {

// A fresh id in lower-case text form ("xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", y one of 8, 9, a, b), or
// nothing when the system's random source fails.
std::optional<std::string> new_install_id();

}  // namespace vkt::services
