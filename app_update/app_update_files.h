// The application update's per-user files in the data folder: app-update.json (the user's choices) and
// pending-update.json (the update being installed, read at the next start). Both are written whole and
// renamed into place, so that a crash never leaves half a file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app_update/update_file.h"
#include "core/expected.h"

namespace vkt::app_update {

inline constexpr const char* kSettingsFileName = "app-update.json";
inline constexpr const char* kPendingFileName = "pending-update.json";

struct Settings {
    bool auto_download = true;
    std::optional<std::string> skipped;
};

struct Pending {
    std::string from;
    std::string to;
    std::string notes;
    std::vector<VersionNotes> notes_by_version;
};

// Missing, unreadable or malformed: the defaults.
Settings read_settings(const std::filesystem::path& folder);
// Nothing on success, else why not ("no app data folder" without a folder).
[[nodiscard]] core::Expected<void> write_settings(const std::filesystem::path& folder,
                                                  const Settings& settings);

// What the start-up finds in pending-update.json.
struct PendingRead {
    enum class Found { Nothing, Malformed, Pending } found = Found::Nothing;
    Pending pending;
};
PendingRead read_pending(const std::filesystem::path& folder);
[[nodiscard]] core::Expected<void> write_pending(const std::filesystem::path& folder, const Pending& pending);
void remove_pending(const std::filesystem::path& folder);

}  // namespace vkt::app_update
