// The value rules of the firmware list, shared with the rollout file: the oldest configurator an entry names
// and SHA-256 texts (versions are core/version.h, addresses services/net/url.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vkt::firmware {

// A `minApp` text as a valid version: as it is, or a two-part version with ".0" appended.
std::optional<std::string> min_app_version(std::string_view text);

// Exactly 64 hexadecimal digits, either case.
bool is_sha256_text(std::string_view text);

}  // namespace vkt::firmware
