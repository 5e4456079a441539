// Opening the log folder and the open-source licence notices with the desktop's default application.
// Where each lies is resolved by the caller and handed in, so that a failed resolution reads like any other.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "services/desktop/desktop.h"

namespace vkt::services {

inline constexpr std::string_view kNoticesFile = "licenses/THIRD-PARTY-NOTICES.txt";

// The log folder the logger writes to. Error: the reason it has none.
core::Expected<std::filesystem::path> resolve_log_dir();
// The program's resource folder: the folder the program itself lies in, in the build tree as when installed.
// `self` names the running program. Error: the reason it could not be read.
core::Expected<std::filesystem::path> resource_dir(const std::filesystem::path& self = "/proc/self/exe");

// The "file://" address of an absolute path; bytes other than unreserved characters and "/" are
// percent-encoded.
std::string file_uri(const std::filesystem::path& path);

// Creates the folder when it is missing and opens it. Errors: "Could not resolve log dir: {error}", "Could
// not create the log folder {path}: {error}", "Could not open the log folder {path}: {error}".
core::Expected<bool> open_system_log_folder(core::Desktop& desktop,
                                            const core::Expected<std::filesystem::path>& log_folder);

// Errors: "Could not find the licence notices: {error}", "The licence notices are missing: {path}", "Could
// not open the licence notices {path}: {error}".
core::Expected<bool> open_third_party_notices(core::Desktop& desktop,
                                              const core::Expected<std::filesystem::path>& resources);

}  // namespace vkt::services
