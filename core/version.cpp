/*
 * Parses and compares version texts. The numbers template splits the text for both the three-part
 * and the two-part form, and Version::parse and parse_major_minor wrap it. The free functions
 * parse each side and treat a failed parse as older than any valid version.
 */
#include "core/version.h"

#include <array>
#include <charconv>

#include <fmt/format.h>

namespace vkt::core {
namespace {

// Five digits keep each part at most 99999, so from_chars into a 32-bit number cannot overflow.
constexpr std::size_t kMaxDigits = 5;

// The numbers of `text` when it has exactly `count` parts of 1 to 5 decimal digits each.
template <std::size_t count>
std::optional<std::array<std::uint32_t, count>> numbers(std::string_view text) {
    std::array<std::uint32_t, count> parts{};
    for (std::size_t i = 0; i < count; ++i) {
        const auto stop = i + 1 < count ? text.find('.') : text.size();
        if (stop == std::string_view::npos) return std::nullopt;
        const auto digits = text.substr(0, stop);
        if (digits.empty() || digits.size() > kMaxDigits) return std::nullopt;
        // from_chars takes a leading "-" and would stop early at any other byte: both are refused here.
        if (digits.front() < '0' || digits.front() > '9') return std::nullopt;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parts[i]);
        if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
        text.remove_prefix(i + 1 < count ? stop + 1 : stop);
    }
    return parts;
}

}  // namespace

std::optional<Version> Version::parse(std::string_view text) {
    auto parts = numbers<3>(text);
    if (!parts) return std::nullopt;
    return Version{(*parts)[0], (*parts)[1], (*parts)[2]};
}

std::optional<Version> Version::parse_major_minor(std::string_view text) {
    auto parts = numbers<2>(text);
    if (!parts) return std::nullopt;
    return Version{(*parts)[0], (*parts)[1], 0};
}

std::string Version::to_string() const {
    return fmt::format("{}.{}.{}", major, minor, patch);
}

bool is_valid_version(std::string_view text) {
    return Version::parse(text).has_value();
}

bool is_newer_version(std::string_view candidate, std::string_view than) {
    auto left = Version::parse(candidate);
    auto right = Version::parse(than);
    return left && right && *left > *right;
}

std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
    auto left = Version::parse(a);
    auto right = Version::parse(b);
    // Comparing the two bools puts an invalid text before a valid one and makes two invalid texts
    // equal.
    if (!left || !right) return left.has_value() <=> right.has_value();
    return *left <=> *right;
}

}  // namespace vkt::core
