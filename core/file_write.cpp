#include "core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

namespace vkt::core {
namespace {

std::string reason(int code) {
    return std::generic_category().message(code);
}

// A rename is only on the disk once the folder that holds the name is.
std::optional<std::string> flush_folder(const std::filesystem::path& path) {
    auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fmt::format("could not finish {}: {}", folder.string(), reason(errno));
    int result = ::fsync(fd);
    int code = errno;
    ::close(fd);
    if (result != 0) return fmt::format("could not finish {}: {}", folder.string(), reason(code));
    return std::nullopt;
}

}  // namespace

std::optional<std::string> write_whole_file(const std::filesystem::path& path, std::string_view bytes,
                                            mode_t mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return fmt::format("could not write {}: {}", path.string(), reason(errno));
    std::size_t written = 0;
    while (written < bytes.size()) {
        auto count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            int code = count < 0 ? errno : EIO;
            ::close(fd);
            return fmt::format("could not write {}: {}", path.string(), reason(code));
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) {
        int code = errno;
        ::close(fd);
        return fmt::format("could not finish {}: {}", path.string(), reason(code));
    }
    if (::close(fd) != 0) return fmt::format("could not finish {}: {}", path.string(), reason(errno));
    return std::nullopt;
}

std::optional<std::string> replace_file(const std::filesystem::path& path, std::string_view bytes,
                                        const std::filesystem::path& temporary, mode_t mode) {
    std::error_code ignored;
    if (auto problem = write_whole_file(temporary, bytes, mode)) {
        std::filesystem::remove(temporary, ignored);
        return problem;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, ignored);
        return fmt::format("could not rename {} to {}: {}", temporary.string(), path.filename().string(),
                           error.message());
    }
    return flush_folder(path);
}

std::optional<std::string> replace_file(const std::filesystem::path& path, std::string_view bytes,
                                        mode_t mode) {
    auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return fmt::format("could not write {}: {}", path.string(), reason(errno));
    ::close(fd);
    return replace_file(path, bytes, pattern, mode);
}

}  // namespace vkt::core
