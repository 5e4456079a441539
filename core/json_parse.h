// Reading JSON text that came from outside (a server's answer, a request line, a bridge call, a per-user
// file), with the parser's own explanation when it is not JSON.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "core/json.h"

namespace vkt::core {

// The parser's message without nlohmann's "[json.exception.parse_error.101] " prefix.
std::string json_parser_message(const std::exception& error);

// The deepest nesting of arrays and objects taken from outside. The parser itself does not recurse, but
// copying, comparing and writing a value do, once per level: a deeper document would overflow the stack of
// whichever thread touched it. No document of ours comes near this.
inline constexpr std::size_t kMostJsonNesting = 256;

// The most members of one object taken from outside. Our JSON keeps members in their order, and finding a
// member (to add the next one while parsing, too) looks through them one by one: a document of one object
// with a hundred thousand members took minutes to parse. No document of ours comes near this either.
inline constexpr std::size_t kMostJsonMembers = 10000;

// "arrays and objects nested deeper than 256 levels" when `text` nests deeper than kMostJsonNesting, "an
// object with more than 10000 members" when one of its objects has more than kMostJsonMembers (brackets and
// commas inside texts do not count), else nothing. One pass over the text, without parsing it.
std::optional<std::string> json_shape_problem(std::string_view text);

// The JSON value of `text`, or the parser's message (the shape problem first).
Expected<Json> parse_json(std::string_view text);

}  // namespace vkt::core
