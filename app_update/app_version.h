// Configurator versions: three numbers (the rules of the firmware list's versions), compared part by part as
// numbers, so that "1.10.0" is newer than "1.9.0" and "1.02.0" equals "1.2.0".
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vkt::app_update {

using VersionParts = std::array<std::uint32_t, 3>;

// The three numbers of a valid version, or nothing.
std::optional<VersionParts> version_parts(std::string_view text);

// Is `candidate` newer than `than`? Both must be valid versions; an invalid one is never newer.
bool is_newer_version(std::string_view candidate, std::string_view than);
// Orders valid versions by their numbers (invalid ones first).
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

}  // namespace vkt::app_update
