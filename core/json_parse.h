// Reading JSON text that came from outside (a server's answer, an upload the interface built), with the
// parser's own explanation when it is not JSON.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "core/command_result.h"
#include "core/json.h"

namespace vkt::core {

// The parser's message without nlohmann's "[json.exception.parse_error.101] " prefix.
std::string json_parser_message(const std::exception& error);

// The JSON value of `text`, or the parser's message.
Outcome<Json> parse_json(std::string_view text);

}  // namespace vkt::core
