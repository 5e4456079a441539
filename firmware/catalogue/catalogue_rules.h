// The value rules of the firmware list, shared with the rollout file and the application update: version
// texts, SHA-256 texts and download addresses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/command_result.h"
#include "core/text.h"

namespace vkt::firmware {

// Exactly three parts separated by full stops, each of 1 to 5 decimal digits (leading zeros allowed).
bool is_valid_version(std::string_view text);

// A `minApp` text as a valid version: as it is, or a two-part version with ".0" appended.
std::optional<std::string> min_app_version(std::string_view text);

// Exactly 64 hexadecimal digits, either case.
bool is_sha256_text(std::string_view text);

using core::ascii_lower;
using core::equal_ignoring_ascii_case;

// The scheme of an absolute URL (lower case), or why `text` is not one.
core::Outcome<std::string> url_scheme(const std::string& text);

}  // namespace vkt::firmware
