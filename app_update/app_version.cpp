/*
 * Parses and compares three-part versions as numbers once the firmware rules have accepted the
 * text.
 */
#include "app_update/app_version.h"

#include <charconv>

#include "firmware/catalogue/catalogue_rules.h"

namespace vkt::app_update {

std::optional<VersionParts> version_parts(std::string_view text) {
    if (!firmware::is_valid_version(text)) return std::nullopt;
    VersionParts parts{};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (auto& part : parts) {
        at = std::from_chars(at, end, part).ptr;
        // Each number is read and the single separator after it is stepped over, so "1.02.0" reads
        // as 1, 2, 0.
        if (at != end) ++at;  // the full stop
    }
    return parts;
}

std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
    auto left = version_parts(a);
    auto right = version_parts(b);
    // An invalid side orders below a valid one, and two invalid ones are equal, since false orders
    // below true.
    if (!left || !right) return left.has_value() <=> right.has_value();
    return *left <=> *right;
}

bool is_newer_version(std::string_view candidate, std::string_view than) {
    return version_parts(candidate) && version_parts(than) && compare_versions(candidate, than) > 0;
}

}  // namespace vkt::app_update
