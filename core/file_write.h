// Writing a file so that it survives a crash or a power cut: the bytes are flushed to the disk before the
// file is closed, and a replacement is written beside the old file and renamed over it, so that the file is
// always either the old one or the new one, whole.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/expected.h"

namespace vkt::core {

// Creates or truncates `path` with `mode` (the umask does not narrow it) and writes all of `bytes`. The
// error names the file: "could not write {path}: {reason}" or "could not finish {path}: {reason}".
Expected<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes,
                                mode_t mode = 0644);

// Writes `bytes` to `temporary` and renames it over `path`, then flushes the folder so that the rename itself
// survives a power cut; on a failure the temporary file is removed and the old file stays. Errors as above,
// or "could not rename {temporary} to {file name}: {reason}".
Expected<void> replace_file(const std::filesystem::path& path, std::string_view bytes,
                            const std::filesystem::path& temporary, mode_t mode = 0644);

// The same with a temporary file of a name nobody else uses, beside `path`: for files at a place the user
// chose, where "NAME.tmp" may be a file of theirs.
Expected<void> replace_file(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0644);

// Why a write failed: the system's reason alone ("No space left on device"), for messages that name the
// file their own way, and the sentence above that names the file and the step.
struct WriteFailure {
    std::string reason;
    std::string message;
};

// Replaces a file the user picked as an editor would: the file keeps its permissions (a new one gets those
// the umask leaves of 0666, as a plain create would), a symbolic link stays and the file it names is
// replaced, and the temporary file has a name nobody else uses.
std::expected<void, WriteFailure> replace_users_file(const std::filesystem::path& path,
                                                     std::string_view bytes);

}  // namespace vkt::core
