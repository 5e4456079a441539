#include "core/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

namespace vkt::core {
namespace {

std::string reason(int code) {
    return std::generic_category().message(code);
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
    return std::nullopt;
}

}  // namespace vkt::core
