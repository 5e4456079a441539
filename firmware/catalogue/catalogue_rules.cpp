#include "firmware/catalogue/catalogue_rules.h"

#include <algorithm>

#include "core/version.h"

namespace vkt::firmware {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::optional<std::string> min_app_version(std::string_view text) {
    // Kept as written: the list's own text is what the interface shows.
    if (core::Version::parse(text)) return std::string(text);
    if (core::Version::parse_major_minor(text)) return std::string(text) + ".0";
    return std::nullopt;
}

bool is_sha256_text(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), is_hex_digit);
}

}  // namespace vkt::firmware
