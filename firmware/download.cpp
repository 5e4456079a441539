/*
 * Downloads one firmware image that the firmware list offers and keeps it only once every check
 * has passed. download_firmware looks the sha256 up in FirmwareState and streams the body under a
 * time limit. check_firmware_body then tests the size, the SHA-256 and the image's own version.
 * The body is saved below the cache folder through a temporary file. Only after that save succeeds
 * is the image info recorded under the saved path, so a recorded path always names a file that was
 * written whole.
 */
#include "firmware/download.h"

#include <cerrno>
#include <fstream>
#include <span>
#include <system_error>

#include <fmt/format.h>

#include "core/expected.h"
#include "core/logger.h"
#include "core/sha256.h"
#include "core/text.h"
#include "services/net/server.h"

namespace vkt::firmware {
namespace {

constexpr const char* kModule = "firmware";

// Writes next to `path` and renames, so that a half-written image never takes the place of a whole one.
core::Expected<void> save_file(const std::filesystem::path& path, std::string_view body) {
    // The temporary sits beside the target, for example "x.bin" is written as "x.bin.tmp", so the
    // rename below stays within one folder.
    auto temporary = path;
    temporary += ".tmp";
    // errno is cleared so that the reason reported comes from this write and not from an earlier
    // call; when the stream fails without setting it, EIO is reported.
    errno = 0;
    {
        // trunc discards a temporary left by an earlier failed save; the inner scope closes the
        // stream before the rename.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (file) file.write(body.data(), static_cast<std::streamsize>(body.size()));
        if (file) file.flush();
        // One test covers open, write and flush, since each failure leaves the stream failed; the
        // partial temporary is removed and its own removal error ignored.
        if (!file) {
            std::string reason = std::generic_category().message(errno != 0 ? errno : EIO);
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return std::unexpected(reason);
        }
    }
    std::error_code error;
    // std::filesystem::rename replaces an existing file at `path`, so saving the same version and
    // hash again overwrites the earlier copy.
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return std::unexpected(error.message());
    }
    return {};
}

}  // namespace

std::string firmware_file_name(const CatalogueEntry& entry) {
    // For version "1.2.0" and a hash starting "ab12cd34ef56", the name is
    // "vektorik-pedal-1.2.0-ab12cd34ef56.bin"; two builds of one version with different content
    // get different names.
    return fmt::format("vektorik-pedal-{}-{}.bin", entry.version, entry.sha256.substr(0, 12));
}

core::Expected<ImageInfo> check_firmware_body(const CatalogueEntry& entry, std::string_view body) {
    // The size is tested first because it is cheapest; a body of the right size but other content
    // fails on the hash.
    if (body.size() != entry.size)
        return std::unexpected(fmt::format("{} bytes instead of {}", body.size(), entry.size));
    if (core::sha256_hex(body) != entry.sha256)
        return std::unexpected("its SHA-256 doesn't match the firmware list");
    auto image = inspect_image(core::bytes_of(body));
    if (!image) return std::unexpected(image.error());
    // A body whose hash matches but whose image names another version is refused, so the list's
    // version and the image always agree.
    if (image->version != entry.version)
        return std::unexpected(fmt::format("the image says it is {}", image->version));
    return image;
}

core::Expected<DownloadedFirmware> download_firmware(FirmwareState& state, std::string_view sha256,
                                                     const FirmwareProgress& progress,
                                                     const std::filesystem::path& cache_folder) {
    // A failed lock and an unknown sha256 are separate errors; the entry comes back as a copy.
    auto offered = state.find_offered(sha256);
    if (!offered) return std::unexpected(offered.error());
    if (!*offered) return std::unexpected("That firmware isn't in the firmware list");
    // The entry is held by value, so a new list set during the download does not change what is
    // checked or named.
    const CatalogueEntry entry = std::move(**offered);

    core::log::info(kModule, "Downloading firmware {} from {}", entry.version, entry.url);
    // entry.size goes to the download with the time limit, and progress is reported against that
    // same size; no progress call is made when the handler is empty.
    auto body = services::bounded_download(entry.url, kFirmwareDownloadTimeLimit, entry.size,
                                           [&](std::size_t received) {
                                               if (progress) progress(received, entry.size);
                                           });
    if (!body) {
        core::log::error(kModule, "Firmware {} download failed: {}", entry.version, body.error());
        return std::unexpected(body.error());
    }

    auto image = check_firmware_body(entry, *body);
    if (!image) {
        core::log::error(kModule, "Firmware {} download rejected: {}", entry.version, image.error());
        return std::unexpected(
            fmt::format("The downloaded firmware {} is not usable: {}", entry.version, image.error()));
    }

    // The cache folder is checked only after the body is verified, so a bad download is reported
    // as such even without a cache folder.
    if (cache_folder.empty())
        return std::unexpected("No cache folder: the per-user cache folder is not known");
    auto folder = cache_folder / "firmware";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return std::unexpected(fmt::format("Could not create {}: {}", folder.string(), error.message()));

    auto path = folder / firmware_file_name(entry);
    if (auto saved = save_file(path, *body); !saved)
        return std::unexpected(fmt::format("Could not save {}: {}", path.string(), saved.error()));
    core::log::info(kModule, "Firmware {} verified and saved to {}", entry.version, path.string());

    // Recording comes last; if the lock fails, the saved file stays on disk but unrecorded.
    if (!state.record_verified(path, *image)) return std::unexpected(core::failed_to_lock_state());
    return DownloadedFirmware{path, std::move(*image)};
}

Json to_json(const DownloadedFirmware& downloaded) {
    Json object = Json::object();
    object["path"] = downloaded.path.string();
    object["image"] = to_json(downloaded.image);
    return object;
}

}  // namespace vkt::firmware
