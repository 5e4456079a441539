// What the update and vkt-package-installer (the program that installs a deb or rpm package as
// administrator, through pkexec) agree on: where it lies, how it is called, its own exit codes, and the
// package tool it hands the package to.
//
//   pkexec {program folder}/binaries/vkt-package-installer deb|rpm SHA256 < package
//
// pkexec passes only the standard streams on, so the package travels as the installer's standard input.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vkt::app_update::package_installer {

inline constexpr std::string_view kProgram = "binaries/vkt-package-installer";

// The installer's own failures. They lie apart from the package tools' codes (apt-get: 100; dnf: 1, 3, 100,
// 200; rpm: the number of packages that failed) and from pkexec's 126 and 127, which the installer turns
// into 1 when a package tool ends with them.
inline constexpr int kWrongArguments = 64;
inline constexpr int kNotTheVerifiedBytes = 65;
inline constexpr int kNotKept = 73;

bool is_own_failure(int exit_code);

// Whether `text` is a SHA-256 as the installer is given it: 64 lower-case hexadecimal digits.
bool is_sha256_hex(std::string_view text);

// The package tool's command line for `kind` ("deb" or "rpm") installing `file`, the tools taken from the
// folder `tools`: apt-get for deb; dnf for rpm, or rpm itself where dnf is missing.
std::vector<std::string> tool_command(std::string_view kind, const std::filesystem::path& tools,
                                      const std::string& file);

}  // namespace vkt::app_update::package_installer
