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
// Whether the os-release file names SteamOS as the system; a missing or unreadable file does not.
bool is_steamos(const std::filesystem::path& os_release = kOsReleasePath);
// The record `platform_info` answers: {"os": "linux", "steamos": ...}.
Json platform_info(const std::filesystem::path& os_release = kOsReleasePath);

}  // namespace vkt::services
