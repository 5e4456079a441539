/*
 * Reads os-release text: os_release_value finds the first line starting with a key, and
 * os_release_id and os_version_in derive the system id and a "major.minor" version from it. The
 * file-taking functions read the whole file with read_text and fall back to "0.0" or false when it
 * cannot be opened or read. platform_info builds its record from is_steamos alone.
 */
#include "services/desktop/platform.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/text.h"

namespace vkt::services {
namespace {

constexpr const char* kUnknownVersion = "0.0";

// The value of the first line that starts with `key`, trimmed and without enclosing quotes.
std::optional<std::string> os_release_value(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = core::trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Lines are trimmed before matching, and the value is trimmed and then stripped of quotes,
        // e.g. ID="steamos" gives steamos. The key includes "=", so "ID=" cannot match a
        // "VERSION_ID=" line, which starts with V.
        if (line.starts_with(key)) return std::string(core::trim(core::trim(line.substr(key.size())), "\"'"));
    }
    return std::nullopt;
}

// Rejects empty parts and parts with a non-digit, such as "rolling" or "3a", which makes the
// version "0.0".
bool version_number(std::string_view digits) {
    return !digits.empty() && digits.size() <= 5 &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> read_text(const std::filesystem::path& file_path) {
    std::ifstream file(file_path);
    if (!file) return std::nullopt;
    std::stringstream text;
    text << file.rdbuf();
    // Only a read error rejects the text; an empty file gives an empty string, in which no key is
    // found.
    if (file.bad()) return std::nullopt;
    return text.str();
}

}  // namespace

std::optional<std::string> os_release_id(std::string_view text) {
    return os_release_value(text, "ID=");
}

std::string os_version_in(std::string_view os_release_text) {
    auto value = os_release_value(os_release_text, "VERSION_ID=");
    if (!value) return kUnknownVersion;
    std::string_view version = *value;
    // E.g. "3.5.17": major "3", minor "5.17" cut to "5", giving "3.5". "20" gives "20.0", while
    // "3." leaves an empty minor and gives "0.0".
    auto dot = version.find('.');
    std::string_view major = version.substr(0, dot);
    // Point releases ("3.5.17") keep their first two numbers.
    std::string_view minor = dot == std::string_view::npos ? "0" : version.substr(dot + 1);
    minor = minor.substr(0, minor.find('.'));
    if (!version_number(major) || !version_number(minor)) return kUnknownVersion;
    return std::string(major) + "." + std::string(minor);
}

std::string os_version(const std::filesystem::path& os_release) {
    auto text = read_text(os_release);
    return text ? os_version_in(*text) : kUnknownVersion;
}

bool is_steamos(const std::filesystem::path& os_release) {
    auto text = read_text(os_release);
    // With no ID line the optional is empty and compares unequal to "steamos".
    return text && os_release_id(*text) == "steamos";
}

Json platform_info(const std::filesystem::path& os_release) {
    return Json{{"os", "linux"}, {"steamos", is_steamos(os_release)}};
}

}  // namespace vkt::services
