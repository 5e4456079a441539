// Installing a verified package by kind, and starting the installed program in this process's place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "app_update/package_installer.h"
#include "app_update/updater.h"
#include "core/expected.h"
#include "core/file_write.h"
#include "core/logger.h"
#include "core/sealed_copy.h"
#include "core/sha256.h"
#include "services/desktop/openers.h"

namespace vkt::app_update {
namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";
// Where the installer takes the package tools from.
constexpr std::string_view kToolFolder = "/usr/bin";

std::string errno_text(int code) {
    return std::generic_category().message(code);
}

// The new AppImage is written beside the running one and renamed over it, so that the file at the AppImage's
// path is always a whole program: the old one until the rename, the new one after.
core::Expected<std::filesystem::path> install_appimage(const VerifiedPackage& package,
                                                       const std::filesystem::path& appimage) {
    if (appimage.empty()) return std::unexpected("APPIMAGE doesn't name the running AppImage");
    std::error_code error;
    auto target = std::filesystem::weakly_canonical(appimage, error);
    if (error) target = appimage;
    struct stat info {};
    mode_t mode = 0755;
    if (::stat(target.c_str(), &info) == 0) mode = (info.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH;
    // Built step by step: GCC 12 misreports `"." + name + ".update"` as overlapping copies at -O2.
    std::string temporary_name = target.filename().string();
    temporary_name.insert(0, 1, '.');
    temporary_name += ".update";
    auto temporary = target.parent_path() / temporary_name;
    if (auto written = core::write_whole_file(temporary, package.bytes, mode); !written) {
        std::filesystem::remove(temporary, error);
        return std::unexpected(written.error());
    }
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return std::unexpected(fmt::format("could not replace {}: {}", target.string(), error.message()));
    }
    return target;
}

// The package goes to the installer as bytes on its standard input with their SHA-256 beside them; the
// installer keeps them where only root can write and checks them there. No file of this user's stands between
// the signature check and the install, so none can be swapped in between.
core::Expected<std::filesystem::path> install_with_package_tool(const VerifiedPackage& package,
                                                                const InstallPlan& plan) {
    if (plan.installer.empty())
        return std::unexpected("the package installer wasn't found: " + plan.installer_missing);
    // pkexec answers a missing program with its code for a refused password: say what is missing instead.
    if (::access(plan.installer.c_str(), X_OK) != 0)
        return std::unexpected(fmt::format("the package installer {} can't be run: {}",
                                           plan.installer.string(), errno_text(errno)));
    const std::string kind = plan.kind == PackageKind::Deb ? "deb" : "rpm";
    auto ran =
        plan.run({"pkexec", plan.installer.string(), kind, core::sha256_hex(package.bytes)}, package.bytes);
    if (ran.start_error) return std::unexpected(ran.start_error->text);
    if (ran.exit_code == 0) return plan.program;
    // pkexec's own codes: the administrator did not authorise it.
    if (ran.exit_code == 126 || ran.exit_code == 127)
        return std::unexpected("the administrator password wasn't given");
    std::string_view detail = ran.standard_error;
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.remove_suffix(1);
    if (auto line_start = detail.rfind('\n'); line_start != std::string_view::npos)
        detail.remove_prefix(line_start + 1);
    // The installer passes the package tool's code and output on: a failure of the tool names the tool, as
    // the user knows it; the installer's own failures name the installer.
    const std::string installer_name = std::filesystem::path(package_installer::kProgram).filename().string();
    std::string name = installer_name;
    if (!ran.exit_code || !package_installer::is_own_failure(*ran.exit_code))
        name = std::filesystem::path(package_installer::tool_command(kind, kToolFolder, "").front())
                   .filename()
                   .string();
    else if (detail.starts_with(installer_name + ": "))
        detail.remove_prefix(installer_name.size() + 2);
    std::string ended = ran.exit_code ? fmt::format("ended with code {}", *ran.exit_code)
                                      : fmt::format("was ended by signal {}", ran.signal.value_or(0));
    return std::unexpected(detail.empty() ? fmt::format("{} {}", name, ended)
                                          : fmt::format("{} {}: {}", name, ended, detail));
}

// This program's own file; after a package upgrade the kernel names the replaced file "... (deleted)", and
// the new program sits at the same path.
std::filesystem::path own_program() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) return {};
    if (path.ends_with(kDeletedSuffix)) path.resize(path.size() - kDeletedSuffix.size());
    return path;
}

std::vector<std::string> own_arguments() {
    std::ifstream stream("/proc/self/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::size_t at = 0;
    while (at < text.size()) {
        auto end = text.find('\0', at);
        if (end == std::string::npos) end = text.size();
        arguments.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return arguments;
}

}  // namespace

core::ChildResult run_with_input(const std::vector<std::string>& argv, const std::string& input) {
    auto copy = core::SealedCopy::make("vkt-package", input);
    if (!copy) {
        core::ChildResult result;
        result.start_error = core::StartError{EIO, "could not hold the package: " + copy.error()};
        return result;
    }
    core::ChildOptions options;
    options.standard_input = copy->fd();
    return core::run_child(argv, options);
}

InstallPlan install_plan_for(PackageKind kind) {
    InstallPlan plan;
    plan.kind = kind;
    const char* appimage = std::getenv("APPIMAGE");
    plan.appimage = appimage ? appimage : "";
    if (auto folder = services::resource_dir())
        plan.installer = folder.value() / package_installer::kProgram;
    else
        plan.installer_missing = folder.error();
    plan.program = own_program();
    return plan;
}

core::Expected<std::filesystem::path> install_package(const VerifiedPackage& package,
                                                      const InstallPlan& plan) {
    switch (plan.kind) {
        case PackageKind::AppImage:
            return install_appimage(package, plan.appimage);
        case PackageKind::Deb:
        case PackageKind::Rpm:
            return install_with_package_tool(package, plan);
        case PackageKind::Nsis:
            break;
    }
    return std::unexpected("this package kind isn't installed on Linux");
}

std::string restart_into(const std::filesystem::path& program) {
    auto arguments = own_arguments();
    if (arguments.empty()) arguments.push_back(program.string());
    arguments[0] = program.string();
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    core::log::flush();
    ::execv(program.c_str(), argv.data());
    return fmt::format("could not start {}: {}", program.string(), errno_text(errno));
}

}  // namespace vkt::app_update
