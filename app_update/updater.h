// Our own update component: asks a channel's update file for a newer version, downloads that version's
// package for this computer's kind with progress, accepts it only with a valid minisign signature by the
// build's updater key, installs it by package kind and restarts into the installed program.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_update/package_kind.h"
#include "core/child_process.h"
#include "core/expected.h"

namespace vkt::app_update {

inline constexpr std::chrono::seconds kUpdateFileTimeLimit{10};
inline constexpr std::chrono::minutes kPackageTimeLimit{30};
inline constexpr std::size_t kMaxPackageBytes = 512u * 1024u * 1024u;

// The placeholder of a build without updates.
inline constexpr std::string_view kNoUpdaterKey = "VKT_UPDATER_PUBKEY_NOT_SET";
// Is this key text one a build updates with (not blank, not the placeholder)?
bool updater_key_configured(std::string_view key_text);

// A newer version a channel offers, with this computer's package.
struct AvailableUpdate {
    std::string version;
    std::string url;
    std::string signature;
    std::string file_name;
};

// The channel's update file at `address`: its version with the package for `kind` when that version is newer
// than `current_version`; nothing inside when it offers no such update. Errors: the download's and the update
// file's messages.
core::Expected<std::optional<AvailableUpdate>> check_channel(const std::string& address,
                                                             std::string_view current_version,
                                                             PackageKind kind);

// A package whose signature passed.
struct VerifiedPackage {
    std::string version;
    std::string file_name;
    std::string bytes;
};

struct PackageDownload {
    enum class Result { Verified, Refused, Failed, Stopped };
    Result result = Result::Failed;
    std::optional<VerifiedPackage> package;  // with Verified
    std::string error;                       // with Refused and Failed
};

struct DownloadCallbacks {
    // Bytes so far and the announced size, after each piece.
    std::function<void(std::uint64_t done, std::optional<std::uint64_t> total)> progress;
    // Asked after each piece; true stops the download.
    std::function<bool()> stop_requested;
};

// Downloads the package and checks its minisign signature against `public_key_text` (the build's setting).
// Refused: the signature is unreadable, made by another key, does not match the package or its trusted
// comment, or the trusted comment's "version:" field names another version than the one offered.
PackageDownload download_verified_package(const AvailableUpdate& update, std::string_view public_key_text,
                                          const DownloadCallbacks& callbacks);
// The signature check alone, on bytes already in memory: nothing when accepted, else why not.
std::optional<std::string> signature_refusal(std::string_view public_key_text,
                                             std::string_view signature_text, std::string_view package,
                                             std::string_view offered_version);

// Runs `argv` with `input` as its standard input, read from a sealed copy: what it reads is exactly `input`.
core::ChildResult run_with_input(const std::vector<std::string>& argv, const std::string& input);

// Where and how a package is installed.
struct InstallPlan {
    PackageKind kind = PackageKind::AppImage;
    std::filesystem::path appimage;   // AppImage: the running AppImage file, replaced in place
    std::filesystem::path installer;  // deb, rpm: vkt-package-installer, run through pkexec; empty: not found
    std::string installer_missing;    // deb, rpm: why `installer` is empty
    std::filesystem::path program;    // deb, rpm: the installed program to restart
    // Runs a program (the installer under pkexec) with `input` as its standard input; tests replace it.
    std::function<core::ChildResult(const std::vector<std::string>& argv, const std::string& input)> run =
        run_with_input;
};

// This process's plan for `kind`: APPIMAGE, the installer beside this program, and this program's own file.
InstallPlan install_plan_for(PackageKind kind);

// Installs the package; the program to start in its place, or why it failed.
core::Expected<std::filesystem::path> install_package(const VerifiedPackage& package,
                                                      const InstallPlan& plan);

// Replaces this process by `program` with the same arguments; returns only on failure, with why.
std::string restart_into(const std::filesystem::path& program);

}  // namespace vkt::app_update
