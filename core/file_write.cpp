/*
 * Carries out the header's durable writes: write_whole creates, writes, sets the mode, fsyncs and
 * closes; replace_through adds the rename and folder flush; replace_beside and replace_users_file
 * first make a temporary name beside the target. Failures carry the bare reason and a sentence
 * naming step and file; the Expected forms keep only the sentence.
 */
#include "core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

namespace vkt::core {
namespace {

std::string reason(int code) {
    return std::generic_category().message(code);
}

// Step "could not write", path /a/b and why "Permission denied" give the message "could not write
// /a/b: Permission denied".
WriteFailure failure(std::string_view step, const std::filesystem::path& path, std::string why) {
    auto message = fmt::format("{} {}: {}", step, path.string(), why);
    return WriteFailure{std::move(why), std::move(message)};
}

Expected<void> message_of(const std::expected<void, WriteFailure>& done) {
    if (done) return {};
    return std::unexpected(done.error().message);
}

// A rename is only on the disk once the folder that holds the name is.
std::expected<void, WriteFailure> flush_folder(const std::filesystem::path& path) {
    auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(failure("could not finish", folder, reason(errno)));
    int result = ::fsync(fd);
    // errno is saved before close, which may overwrite it.
    int code = errno;
    ::close(fd);
    if (result != 0) return std::unexpected(failure("could not finish", folder, reason(code)));
    return {};
}

std::expected<void, WriteFailure> write_whole(const std::filesystem::path& path, std::string_view bytes,
                                              mode_t mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return std::unexpected(failure("could not write", path, reason(errno)));
    std::size_t written = 0;
    while (written < bytes.size()) {
        auto count = ::write(fd, bytes.data() + written, bytes.size() - written);
        // A write cut short by a signal is retried; a short count just advances the loop.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            // A zero count sets no errno, so EIO is reported instead.
            int code = count < 0 ? errno : EIO;
            ::close(fd);
            return std::unexpected(failure("could not write", path, reason(code)));
        }
        written += static_cast<std::size_t>(count);
    }
    // fchmod sets the exact mode that open narrowed by the umask: 0644 under umask 077 was created
    // as 0600.
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        int code = errno;
        ::close(fd);
        return std::unexpected(failure("could not finish", path, reason(code)));
    }
    // A full disk may show itself only when the file is closed.
    if (::close(fd) != 0) return std::unexpected(failure("could not finish", path, reason(errno)));
    return {};
}

std::expected<void, WriteFailure> replace_through(const std::filesystem::path& path, std::string_view bytes,
                                                  const std::filesystem::path& temporary, mode_t mode) {
    std::error_code ignored;
    // After a failed write the temporary file is removed, its own removal failure ignored, and the
    // old file stays untouched.
    if (auto written = write_whole(temporary, bytes, mode); !written) {
        std::filesystem::remove(temporary, ignored);
        return written;
    }
    std::error_code error;
    // rename replaces the target in one step, so readers see either the old file or the whole new
    // one.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, ignored);
        auto message = fmt::format("could not rename {} to {}: {}", temporary.string(),
                                   path.filename().string(), error.message());
        return std::unexpected(WriteFailure{error.message(), std::move(message)});
    }
    // Reached only after the rename succeeded, so a flush failure is reported while the new file
    // is already in place.
    return flush_folder(path);
}

std::expected<void, WriteFailure> replace_beside(const std::filesystem::path& path, std::string_view bytes,
                                                 mode_t mode) {
    auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // For /home/u/p.json the pattern is /home/u/.p.json.XXXXXX; mkstemp turns the X's into a
    // unique suffix and creates that file.
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return std::unexpected(failure("could not write", path, reason(errno)));
    ::close(fd);
    return replace_through(path, bytes, pattern, mode);
}

// The process's umask, read without setting it: umask() would change it for every thread for a moment.
mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The value after "Umask:" is octal: "Umask:\t0022" gives 022, with strtoul skipping the
        // tab.
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

}  // namespace

Expected<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    return message_of(write_whole(path, bytes, mode));
}

Expected<void> replace_file(const std::filesystem::path& path, std::string_view bytes,
                            const std::filesystem::path& temporary, mode_t mode) {
    return message_of(replace_through(path, bytes, temporary, mode));
}

Expected<void> replace_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    return message_of(replace_beside(path, bytes, mode));
}

std::expected<void, WriteFailure> replace_users_file(const std::filesystem::path& path,
                                                     std::string_view bytes) {
    std::error_code error;
    auto target = path;
    // Only a link that resolves to an existing file is followed; a dangling link is itself
    // replaced by a regular file.
    if (std::filesystem::is_symlink(path, error) && std::filesystem::exists(path, error)) {
        target = std::filesystem::canonical(path, error);
        if (error) return std::unexpected(failure("could not write", path, error.message()));
    }
    struct stat old {};
    // An existing file keeps all its permission bits (07777, with setuid, setgid and sticky); a
    // new one gets 0666 less the umask, such as 0644 under 022.
    mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~current_umask());
    return replace_beside(target, bytes, mode);
}

}  // namespace vkt::core
