// Firmware update bookkeeping shared by the commands: the entries the last firmware list offered (the only
// firmware the download accepts) and the images the download verified, by saved path (the only files the
// flashing runner accepts). Both live under one lock for the life of the program.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "core/guarded.h"
#include "firmware/catalogue/catalogue_payload.h"
#include "firmware/image/firmware_image.h"

namespace vkt::firmware {

class FirmwareState {
  public:
    // Replaces the offered entries. False when the lock cannot be taken.
    [[nodiscard]] bool set_offered(std::vector<CatalogueEntry> entries);
    // A copy of the first offered entry with this sha256 (any letter case); nothing inside when none.
    core::Expected<std::optional<CatalogueEntry>> find_offered(std::string_view sha256);

    // Adds or replaces the image info of a saved, verified file. False when the lock cannot be taken.
    [[nodiscard]] bool record_verified(const std::filesystem::path& path, ImageInfo image);
    // A copy of the image info recorded for exactly this path; nothing inside when the path was never
    // verified.
    core::Expected<std::optional<ImageInfo>> verified_image(const std::filesystem::path& path);

  private:
    struct Data {
        std::vector<CatalogueEntry> offered;
        std::map<std::string, ImageInfo> verified;  // by saved path
    };
    core::Guarded<Data> data_;
};

// What a second look at a verified file found just before it is used: the file must still be the one checked.
struct VerifiedFileCheck {
    enum class Problem { None, StateLocked, NotVerified, Unreadable, Changed };
    Problem problem = Problem::None;
    std::optional<ImageInfo> image;  // the recorded image info (when there is one)
    std::string read_error;          // why the file could not be read (Unreadable)
    std::string bytes;               // what was read and compared (None)
};

// Looks the path up (the lock held only for that), reads the whole file and compares its SHA-256 with the
// recorded one.
VerifiedFileCheck recheck_verified_file(FirmwareState& state, const std::filesystem::path& path);

}  // namespace vkt::firmware
