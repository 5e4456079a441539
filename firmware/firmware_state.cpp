/*
 * Keeps the offered firmware list entries and the verified images behind one lock, and re-reads a
 * verified file before it is used. Each method takes the lock for its own call only and hands out
 * copies, so no caller holds the lock or a reference into the data. recheck_verified_file asks
 * verified_image, then reads and hashes the file with no lock held.
 */
#include "firmware/firmware_state.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/expected.h"
#include "core/sha256.h"
#include "core/text.h"

namespace vkt::firmware {

bool FirmwareState::set_offered(std::vector<CatalogueEntry> entries) {
    auto data = data_.lock();
    if (!data) return false;
    (*data)->offered = std::move(entries);
    return true;
}

core::Expected<std::optional<CatalogueEntry>> FirmwareState::find_offered(std::string_view sha256) {
    using Result = core::Expected<std::optional<CatalogueEntry>>;
    auto data = data_.lock();
    if (!data) return std::unexpected(core::failed_to_lock_state());
    const auto& offered = (*data)->offered;
    // The comparison ignores ASCII case, so "AB12" finds "ab12"; with duplicates the first entry
    // in list order wins.
    auto found = std::find_if(offered.begin(), offered.end(), [&](const CatalogueEntry& entry) {
        return core::equal_ignoring_ascii_case(entry.sha256, sha256);
    });
    return Result(found == offered.end() ? std::nullopt : std::optional(*found));
}

bool FirmwareState::record_verified(const std::filesystem::path& path, ImageInfo image) {
    auto data = data_.lock();
    if (!data) return false;
    (*data)->verified.insert_or_assign(path.string(), std::move(image));
    return true;
}

core::Expected<std::optional<ImageInfo>> FirmwareState::verified_image(const std::filesystem::path& path) {
    using Result = core::Expected<std::optional<ImageInfo>>;
    auto data = data_.lock();
    if (!data) return std::unexpected(core::failed_to_lock_state());
    const auto& verified = (*data)->verified;
    auto found = verified.find(path.string());
    return Result(found == verified.end() ? std::nullopt : std::optional(found->second));
}

VerifiedFileCheck recheck_verified_file(FirmwareState& state, const std::filesystem::path& path) {
    using Problem = VerifiedFileCheck::Problem;
    VerifiedFileCheck check;
    // The problems are tested in order: lock, then record, then read, then hash.
    auto recorded = state.verified_image(path);
    if (!recorded) {
        check.problem = Problem::StateLocked;
        return check;
    }
    check.image = *recorded;
    if (!check.image) {
        check.problem = Problem::NotVerified;
        return check;
    }
    // Cleared so that the message below describes this read; EIO is used when nothing set errno.
    errno = 0;
    std::string bytes;
    bool read = false;
    try {
        std::ifstream file(path, std::ios::binary);
        if (file) bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        // A failed open leaves `file` false, and bad() catches an error during the read.
        read = file && !file.bad();
    } catch (const std::exception&) {
        // libstdc++ throws out of the stream buffer when a read fails (a folder at the path): unreadable.
        read = false;
    }
    if (!read) {
        check.problem = Problem::Unreadable;
        check.read_error = std::generic_category().message(errno != 0 ? errno : EIO);
        return check;
    }
    // On a match the bytes read are handed out, so the caller uses exactly the bytes checked
    // rather than reading the file again.
    if (core::sha256_hex(bytes) != check.image->sha256)
        check.problem = Problem::Changed;
    else
        check.bytes = std::move(bytes);
    return check;
}

}  // namespace vkt::firmware
