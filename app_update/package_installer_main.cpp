// vkt-package-installer: installs an update package as administrator, run by the configurator through
// pkexec. It reads the package's bytes from its standard input and is told their SHA-256; it keeps them in
// a new folder that only its own user (root) can change, checks what that file holds, and only then hands
// the file to the package tool. So nothing that the user's other processes can write stands between the
// configurator's signature check and the install.
//
//   vkt-package-installer deb|rpm SHA256
//
// Exit codes: the package tool's (126 and 127 become 1, as pkexec uses them for a refused password), or
// the installer's own (app_update/package_installer.h) with a line on standard error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "app_update/package_installer.h"
#include "core/child_process.h"
#include "core/sha256.h"

// The folder the package tools are taken from; the tests' build of the installer names a folder of
// stand-ins. Never taken from the environment: this program runs as root.
#ifndef VKT_PACKAGE_TOOL_DIR
#define VKT_PACKAGE_TOOL_DIR "/usr/bin"
#endif

namespace {

namespace installer = vkt::app_update::package_installer;

constexpr std::size_t kMaxPackageBytes = std::size_t{1} << 30;

int fail(int code, const std::string& message) {
    std::fprintf(stderr, "vkt-package-installer: %s\n", message.c_str());
    return code;
}

std::string system_text(int error_number) {
    return std::generic_category().message(error_number);
}

// All of `fd` until its end; false with errno set when it cannot be read or is too large for a package.
bool read_all(int fd, std::string& bytes) {
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > kMaxPackageBytes) {
            errno = EFBIG;
            return false;
        }
    }
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

// Writes the whole `bytes` to the new file `file`, readable by all (apt reads it as its _apt user).
bool keep(const std::filesystem::path& file, std::string_view bytes) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool kept = ::fchmod(fd, 0644) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    ::close(fd);
    errno = error;
    return kept;
}

// Runs the package tool with its output passed on as it comes; its exit code, or 1 when it did not exit.
int run_tool(const std::vector<std::string>& command) {
    vkt::core::ChildOptions options;
    options.keep_output = false;
    options.on_output = [](vkt::core::OutputStream stream, std::string_view piece) {
        write_all(stream == vkt::core::OutputStream::StandardOutput ? 1 : 2, piece);
    };
    auto ran = vkt::core::run_child(command, options);
    if (ran.start_error) return fail(1, "could not start " + ran.start_error->text);
    if (!ran.exit_code)
        return fail(1, command.front() + " was ended by signal " + std::to_string(ran.signal.value_or(0)));
    return *ran.exit_code == 126 || *ran.exit_code == 127 ? 1 : *ran.exit_code;
}

int install(std::string_view kind, std::string_view expected_sha256) {
    std::string bytes;
    if (!read_all(0, bytes))
        return fail(installer::kNotKept, "could not read the package: " + system_text(errno));

    // A folder of its own, made by this program: mkdtemp gives it to root alone, then others may read it
    // (apt's _apt user) but never write it.
    std::string folder_name = "/var/tmp/vkt-package.XXXXXX";
    if (!::mkdtemp(folder_name.data()) || ::chmod(folder_name.c_str(), 0755) != 0)
        return fail(installer::kNotKept, "could not make a folder for the package: " + system_text(errno));
    const std::filesystem::path folder = folder_name;
    struct RemoveFolder {
        const std::filesystem::path& folder;
        ~RemoveFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } remove_folder{folder};

    const auto file = folder / (kind == "deb" ? "update.deb" : "update.rpm");
    if (!keep(file, bytes))
        return fail(installer::kNotKept,
                    "could not keep the package in " + folder.string() + ": " + system_text(errno));
    // The check is made on what the file holds after it has been written, as the package tool will read it.
    std::string held;
    int reread = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool read = reread >= 0 && read_all(reread, held);
    if (reread >= 0) ::close(reread);
    if (!read || vkt::core::sha256_hex(held) != expected_sha256)
        return fail(installer::kNotTheVerifiedBytes,
                    "the package is not the one that was verified; nothing was installed");
    return run_tool(installer::tool_command(kind, VKT_PACKAGE_TOOL_DIR, file.string()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::string_view(argv[1]) != "deb" && std::string_view(argv[1]) != "rpm") ||
        !installer::is_sha256_hex(argv[2]))
        return fail(installer::kWrongArguments, "usage: vkt-package-installer deb|rpm SHA256 < package");
    return install(argv[1], argv[2]);
}
