// The one JSON type of the program: arguments, results, channel messages and per-user files.
#pragma once

#include <nlohmann/json.hpp>

namespace vkt {
using Json = nlohmann::ordered_json;
}  // namespace vkt
