/*
 * Reads the os-release file whole and takes its first "ID=" line to tell whether the system is
 * SteamOS; platform_info pairs that flag with a fixed "linux".
 */
#include "services/platform.h"

#include <fstream>
#include <sstream>

namespace vkt::services {
namespace {

constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";

std::string_view trimmed(std::string_view text, std::string_view characters) {
    auto begin = text.find_first_not_of(characters);
    if (begin == std::string_view::npos) return {};
    // find_last_not_of cannot fail here, because a character outside the set was already found, so
    // the length is at least 1.
    return text.substr(begin, text.find_last_not_of(characters) - begin + 1);
}

}  // namespace

std::optional<std::string> os_release_id(std::string_view text) {
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = trimmed(text.substr(0, end), kWhiteSpace);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // The inner trim drops blanks after "=", the outer drops quotes of either kind at both
        // ends; e.g. `  ID="steamos"` gives steamos. "ID_LIKE=" lines never match.
        if (line.starts_with("ID=")) return std::string(trimmed(trimmed(line.substr(3), kWhiteSpace), "\"'"));
    }
    return std::nullopt;
}

bool is_steamos(const std::filesystem::path& os_release) {
    std::ifstream file(os_release);
    if (!file) return false;
    std::stringstream text;
    text << file.rdbuf();
    // The comparison is exact and case-sensitive, so "SteamOS" does not count.
    return os_release_id(text.str()) == "steamos";
}

Json platform_info(const std::filesystem::path& os_release) {
    return Json{{"os", "linux"}, {"steamos", is_steamos(os_release)}};
}

}  // namespace vkt::services
