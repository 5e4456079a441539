// The configurator's own log for support diagnostics: the newest ".log" file of the log folder, whole or its
// last MiB from a line start, with the home folder and login name the interface masks in it and the system's
// name and version.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "core/json.h"
#include "services/desktop/platform.h"

namespace vkt::services {

inline constexpr std::size_t kLogTailBytes = 1048576;

struct LogTail {
    std::string text;
    bool shortened = false;
};

// The text of a log read whole (`shortened` false) or of its last part: then everything up to and including
// the first line break goes, so that the text starts at a line (and is empty without a line break). Invalid
// UTF-8 is replaced.
LogTail log_tail(std::string_view bytes, bool shortened);

// The file with the extension "log" modified last in `folder`; nothing when there is none.
std::optional<std::filesystem::path> newest_log_file(const std::filesystem::path& folder);

// The file whole when it holds at most `limit` bytes, else its last `limit` bytes from a line start. Error:
// "Couldn't read {path}: {error}".
core::Expected<LogTail> read_log_tail(const std::filesystem::path& file, std::size_t limit = kLogTailBytes);

struct UserNames {
    std::optional<std::string> home;  // the account's home folder, else USERPROFILE, else HOME
    std::optional<std::string> user;  // USERNAME, USER or LOGNAME, the first that is set
};
UserNames user_names();

// The record `support_system_log` answers: `text`, `shortened`, `home`, `user`, `os`, `osVersion`. Errors:
// "No log folder: {error}", "Couldn't read {path}: {error}".
core::Expected<Json> system_log_record(const core::Expected<std::filesystem::path>& log_folder,
                                       const std::filesystem::path& os_release = kOsReleasePath);

}  // namespace vkt::services
