/*
 * Build the record support_system_log answers. The newest ".log" file of the log folder is chosen,
 * the logger flushed, and at most 1 MiB read from its end, cut to start at a line and decoded with
 * invalid UTF-8 replaced. The home folder comes from the account database and then from the
 * environment, the login name from the environment, and the system's name and version are added. A
 * folder with no log file gives empty text rather than an error.
 */
#include "services/support/support_log.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "core/expected.h"
#include "core/logger.h"
#include "core/utf8.h"

namespace vkt::services {
namespace {

std::string no_log_folder(std::string_view error) {
    return fmt::format("No log folder: {}", error);
}
std::string could_not_read(const std::filesystem::path& file, std::string_view error) {
    return fmt::format("Couldn't read {}: {}", file.string(), error);
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    // A set but empty variable counts as unset.
    return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

std::optional<std::string> account_home() {
    // sysconf may answer -1 when it has no limit; 16384 bytes are used then.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A failed lookup, no entry or an empty home folder all answer nothing, so user_names falls
    // back to the environment.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || !*found->pw_dir)
        return std::nullopt;
    return std::string(found->pw_dir);
}

}  // namespace

LogTail log_tail(std::string_view bytes, bool shortened) {
    if (shortened) {
        // Example: the tail "ial line\nnext\n" becomes "next\n", because its first line is
        // probably cut; a tail with no line break becomes empty.
        auto line_break = bytes.find('\n');
        bytes = line_break == std::string_view::npos ? std::string_view() : bytes.substr(line_break + 1);
    }
    return {core::utf8_lossy(bytes), shortened};
}

std::optional<std::filesystem::path> newest_log_file(const std::filesystem::path& folder) {
    std::error_code error;
    std::optional<std::filesystem::path> newest;
    std::filesystem::file_time_type newest_time;
    // An error opening or advancing the folder ends the walk, so an unreadable folder gives
    // nothing rather than an error.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // is_regular_file answers false on an error, so entries whose type can't be read are
        // skipped too.
        if (entry->path().extension() != ".log" || !entry->is_regular_file(error)) continue;
        auto modified = entry->last_write_time(error);
        if (error) {
            // Cleared so that one unreadable time doesn't end the walk in the loop condition.
            error.clear();
            continue;
        }
        // Strictly newer only: of files with equal times, the first one met is kept.
        if (!newest || modified > newest_time) {
            newest = entry->path();
            newest_time = modified;
        }
    }
    return newest;
}

core::Expected<LogTail> read_log_tail(const std::filesystem::path& file, std::size_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::unexpected(could_not_read(file, std::strerror(errno)));
    in.seekg(0, std::ios::end);
    auto end = in.tellg();
    if (end < 0) return std::unexpected(could_not_read(file, std::strerror(errno)));
    auto size = static_cast<std::size_t>(end);
    // Example: a 3 MiB file with a 1 MiB limit is read from 2 MiB to its end; a file at or under
    // the limit is read from its start.
    bool shortened = size > limit;
    in.seekg(static_cast<std::streamoff>(shortened ? size - limit : 0));
    std::string bytes(shortened ? limit : size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) return std::unexpected(could_not_read(file, std::strerror(errno)));
    // The log may have shrunk (rotated) since its size was taken.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return log_tail(bytes, shortened);
}

UserNames user_names() {
    UserNames names;
    names.home = account_home();
    // Order: the account database, then USERPROFILE, then HOME.
    if (!names.home) names.home = environment("USERPROFILE");
    if (!names.home) names.home = environment("HOME");
    // The first set, non-empty variable wins; names.user stays empty when none is set.
    for (const char* variable : {"USERNAME", "USER", "LOGNAME"}) {
        names.user = environment(variable);
        if (names.user) break;
    }
    return names;
}

core::Expected<Json> system_log_record(const core::Expected<std::filesystem::path>& log_folder,
                                       const std::filesystem::path& os_release) {
    if (!log_folder) return std::unexpected(no_log_folder(log_folder.error()));
    LogTail tail;
    if (auto file = newest_log_file(log_folder.value())) {
        // What the program logged last should be in the text.
        core::log::flush();
        auto read = read_log_tail(*file);
        if (!read) return std::unexpected(read.error());
        tail = std::move(*read);
    }
    auto names = user_names();
    auto text_or_null = [](const std::optional<std::string>& value) {
        return value ? Json(*value) : Json(nullptr);
    };
    Json record = Json::object();
    record["text"] = std::move(tail.text);
    record["shortened"] = tail.shortened;
    record["home"] = text_or_null(names.home);
    record["user"] = text_or_null(names.user);
    record["os"] = "linux";
    // os_version reads the given os-release path, kOsReleasePath by default.
    record["osVersion"] = os_version(os_release);
    return record;
}

}  // namespace vkt::services
