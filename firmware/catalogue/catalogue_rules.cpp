#include "firmware/catalogue/catalogue_rules.h"

#include <algorithm>
#include <memory>

#include <curl/curl.h>

namespace vkt::firmware {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Splits at full stops and checks each part; `parts` is how many there must be.
bool has_version_form(std::string_view text, int parts) {
    int seen = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('.', start);
        std::string_view part =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.empty() || part.size() > 5 || !std::all_of(part.begin(), part.end(), is_digit)) return false;
        ++seen;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return seen == parts;
}

}  // namespace

bool is_valid_version(std::string_view text) {
    return has_version_form(text, 3);
}

std::optional<std::string> min_app_version(std::string_view text) {
    if (is_valid_version(text)) return std::string(text);
    if (has_version_form(text, 2)) return std::string(text) + ".0";
    return std::nullopt;
}

bool is_sha256_text(std::string_view text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), is_hex_digit);
}

core::Outcome<std::string> url_scheme(const std::string& text) {
    // libcurl reads C strings: a NUL would hide the rest of the address from the check.
    if (text.find('\0') != std::string::npos)
        return core::Outcome<std::string>::error("NUL character in the URL");
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!url) return core::Outcome<std::string>::error("out of memory");
    // Any scheme parses here: whether it may be used is the caller's rule, with its own message.
    CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (code != CURLUE_OK) return core::Outcome<std::string>::error(curl_url_strerror(code));
    char* scheme = nullptr;
    code = curl_url_get(url.get(), CURLUPART_SCHEME, &scheme, 0);
    if (code != CURLUE_OK) return core::Outcome<std::string>::error(curl_url_strerror(code));
    std::string result = ascii_lower(scheme);
    curl_free(scheme);
    return result;
}

}  // namespace vkt::firmware
