// What the interface learns about the system it runs on: always Linux, and whether that is SteamOS (the
// interface adapts its hints to the Steam Deck's desktop).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace vkt::services {

inline constexpr const char* kOsReleasePath = "/etc/os-release";

// The value of the first "ID=" line of an os-release text, trimmed and without enclosing quotes; nothing
// when there is no such line.
std::optional<std::string> os_release_id(std::string_view text);
// The system's version as "major.minor" from the first "VERSION_ID=" line of an os-release text: enclosing
// quotes removed, each number 1 to 5 digits, a missing minor read as 0; "0.0" in any other case.
std::string os_version_in(std::string_view os_release_text);
// The same from the os-release file; "0.0" when it is missing or unreadable.
std::string os_version(const std::filesystem::path& os_release = kOsReleasePath);
// Whether the os-release file names SteamOS as the system; a missing or unreadable file does not.
bool is_steamos(const std::filesystem::path& os_release = kOsReleasePath);
// The record `platform_info` answers: {"os": "linux", "steamos": ...}.
Json platform_info(const std::filesystem::path& os_release = kOsReleasePath);

}  // namespace vkt::services
