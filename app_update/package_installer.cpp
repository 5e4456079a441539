/*
 * Helpers shared by the updater and vkt-package-installer: which exit codes are the installer's
 * own, the shape of the checksum argument, and the package tool's command line.
 */
#include "app_update/package_installer.h"

#include <unistd.h>

#include <algorithm>

namespace vkt::app_update::package_installer {

bool is_own_failure(int exit_code) {
    return exit_code == kWrongArguments || exit_code == kNotTheVerifiedBytes || exit_code == kNotKept;
}

bool is_sha256_hex(std::string_view text) {
    // Upper-case hex digits fail, so a checksum must be passed in lower case.
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::vector<std::string> tool_command(std::string_view kind, const std::filesystem::path& tools,
                                      const std::string& file) {
    if (kind == "deb") return {(tools / "apt-get").string(), "install", "-y", file};
    auto dnf = tools / "dnf";
    // dnf is chosen only when the file in `tools` is executable for this process. Otherwise the
    // command is rpm -U, which installs or upgrades.
    if (::access(dnf.c_str(), X_OK) == 0) return {dnf.string(), "install", "-y", file};
    return {(tools / "rpm").string(), "-U", file};
}

}  // namespace vkt::app_update::package_installer
