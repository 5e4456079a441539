/*
 * Creates an anonymous memory file with memfd_create, writes the bytes into it, then seals it
 * against writing, growing, shrinking and further sealing, so its contents stay fixed for every
 * holder. SealedCopy owns the descriptor alone: a move hands it over and leaves -1 behind, and the
 * destructor or move assignment closes it.
 */
#include "core/sealed_copy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "core/expected.h"

namespace vkt::core {
namespace {

std::string system_text(int error_number) {
    return std::generic_category().message(error_number);
}

}  // namespace

SealedCopy::SealedCopy(SealedCopy&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SealedCopy& SealedCopy::operator=(SealedCopy&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

SealedCopy::~SealedCopy() {
    if (fd_ >= 0) ::close(fd_);
}

std::string SealedCopy::path() const {
    return "/dev/fd/" + std::to_string(fd_);
}

Expected<SealedCopy> SealedCopy::make(const std::string& name, std::string_view bytes) {
    // The descriptor is closed on exec unless that flag is cleared; sealing must be allowed at
    // creation, or F_ADD_SEALS fails.
    int fd = ::memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return std::unexpected(system_text(errno));
    // Wrapped at once, so every early return below closes the descriptor.
    SealedCopy copy(fd);
    for (std::size_t written = 0; written < bytes.size();) {
        ssize_t wrote = ::write(fd, bytes.data() + written, bytes.size() - written);
        // An interrupted write is retried; a write of zero bytes is reported as EIO rather than
        // looping forever.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return std::unexpected(system_text(wrote < 0 ? errno : EIO));
        written += static_cast<std::size_t>(wrote);
    }
    // F_SEAL_SEAL stops any later change to the seal set, so the other three can never be lifted.
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0)
        return std::unexpected(system_text(errno));
    // Read from the start by whoever is handed the descriptor itself (a child's standard input).
    if (::lseek(fd, 0, SEEK_SET) != 0) return std::unexpected(system_text(errno));
    return copy;
}

}  // namespace vkt::core
