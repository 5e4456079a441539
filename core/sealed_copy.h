// A copy of some bytes in memory that nobody can change any more, not even this program: handed to another
// program as "/dev/fd/N" so that what it reads is exactly what was checked, whatever happens to the file
// the bytes came from.
#pragma once

#include <string>
#include <string_view>

#include "core/expected.h"

namespace vkt::core {

class SealedCopy {
  public:
    SealedCopy() = default;  // holds nothing
    SealedCopy(SealedCopy&& other) noexcept;
    SealedCopy& operator=(SealedCopy&& other) noexcept;
    ~SealedCopy();

    // The descriptor, positioned at the start: a child inherits it under this number
    // (ChildOptions::inherited_fds).
    int fd() const { return fd_; }
    // The name the child opens it by.
    std::string path() const;

    // `name` only labels the copy (it shows in /proc); errors are the system's text.
    static Expected<SealedCopy> make(const std::string& name, std::string_view bytes);

  private:
    explicit SealedCopy(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace vkt::core
