/*
 * Checks code and key texts by length, position and character class alone; nothing is looked up.
 */
#include "services/shares/service_codes.h"

#include <algorithm>

namespace vkt::services {
namespace {

bool is_code(std::string_view text, char prefix) {
    // Length 11 with dashes at indexes 1 and 6 fixes the layout; "S-ABCD-2345" passes, while a
    // lower-case prefix or lower-case code letters fail, since the alphabet is upper case only.
    if (text.size() != 11 || text[0] != prefix || text[1] != '-' || text[6] != '-') return false;
    for (std::size_t i : {2, 3, 4, 5, 7, 8, 9, 10})
        if (kCodeAlphabet.find(text[i]) == std::string_view::npos) return false;
    return true;
}

}  // namespace

bool is_share_code(std::string_view text) {
    return is_code(text, 'S');
}

bool is_support_code(std::string_view text) {
    return is_code(text, 'D');
}

bool is_share_delete_key(std::string_view text) {
    auto allowed = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    };
    return text.size() >= 16 && text.size() <= 128 && std::all_of(text.begin(), text.end(), allowed);
}

bool is_support_delete_key(std::string_view text) {
    // Excludes the space and every control character, tab included, so CR or LF can never appear
    // in the key.
    auto visible = [](char c) { return c > 0x20 && c < 0x7F; };
    return !text.empty() && text.size() <= 1024 && std::all_of(text.begin(), text.end(), visible);
}

}  // namespace vkt::services
