// One request line of the headless face: {"id": integer, "cmd": text, "args": object or null or absent}.
// Read apart from the face's loop so that its checks can be thrown any line without running a command.
#pragma once

#include <string_view>

#include "core/expected.h"
#include "core/json.h"

namespace vkt::core {

struct Request {
    Json id;
    std::string cmd;
    Json args;  // an object; absent or null arguments read as {}
};

// The request, or why the line is not one ("The line is not valid JSON", ...).
Expected<Request> parse_request(std::string_view line);

}  // namespace vkt::core
