// Versions of the configurator and of the pedal's firmware: three numbers separated by full stops, each of 1
// to 5 decimal digits (leading zeros allowed, nothing else), compared part by part as numbers, so that
// "1.10.0" is newer than "1.9.0" and "1.02.0" equals "1.2.0". The one reader of version texts: the firmware
// list, the rollout file, the update files, the firmware image and the command line all follow it.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vkt::core {

struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;

    // Exactly three parts; nothing when `text` breaks a rule.
    static std::optional<Version> parse(std::string_view text);
    // Exactly two parts (the oldest configurator a firmware names), the patch number 0.
    static std::optional<Version> parse_major_minor(std::string_view text);

    // "major.minor.patch" without leading zeros.
    std::string to_string() const;

    friend auto operator<=>(const Version&, const Version&) = default;
};

// Does `text` follow the rules above?
bool is_valid_version(std::string_view text);
// Is `candidate` newer than `than`? Both must be valid versions; an invalid one is never newer.
bool is_newer_version(std::string_view candidate, std::string_view than);
// Orders version texts by their numbers, invalid ones before every valid one and equal to each other.
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

}  // namespace vkt::core
