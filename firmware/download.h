// The firmware download: fetches one image that the current firmware list offers, proves it is exactly the
// file the list describes and a pedal image of that version, saves it in the per-user cache folder and
// records its image info in FirmwareState under the saved path, which is what the flashing runner accepts.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "core/paths.h"
#include "firmware/catalogue/catalogue_payload.h"
#include "firmware/firmware_state.h"
#include "firmware/image/firmware_image.h"

namespace vkt::firmware {

inline constexpr std::chrono::seconds kFirmwareDownloadTimeLimit{120};

// "vektorik-pedal-{version}-{first 12 characters of the sha256}.bin".
std::string firmware_file_name(const CatalogueEntry& entry);

struct DownloadedFirmware {
    std::filesystem::path path;
    ImageInfo image;
};

// Told (received, total) after each piece of the body.
using FirmwareProgress = std::function<void(std::size_t received, std::uint64_t total)>;

// The whole download of the offered entry with this sha256 (any letter case), saved below `cache_folder`.
core::Expected<DownloadedFirmware> download_firmware(
    FirmwareState& state, std::string_view sha256, const FirmwareProgress& progress,
    const std::filesystem::path& cache_folder = core::cache_dir());

// The checks of a downloaded body against its entry, in order: the image info when the body is usable, else
// the reason (the first problem).
core::Expected<ImageInfo> check_firmware_body(const CatalogueEntry& entry, std::string_view body);

// The result object: `path` and `image`.
Json to_json(const DownloadedFirmware& downloaded);

}  // namespace vkt::firmware
