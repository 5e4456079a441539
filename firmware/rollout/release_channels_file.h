// release-channels.json in the per-user data folder: the beta choice, this computer's rollout number and the
// last rollout file that passed validation. A missing or malformed file reads as the defaults.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/expected.h"
#include "firmware/rollout/rollout_file.h"

namespace vkt::firmware {

inline constexpr const char* kChannelsFileName = "release-channels.json";

struct ChannelsFile {
    bool beta = false;
    std::optional<unsigned> rollout_number;  // 0 to 99; a stored 100 or more reads as none
    std::optional<std::vector<RolloutRelease>> last_rollout;
};

ChannelsFile read_channels_file(const std::filesystem::path& folder);
// Writes the whole file; nothing on success, else why not ("no app data folder" without a folder).
[[nodiscard]] core::Expected<void> write_channels_file(const std::filesystem::path& folder,
                                                       const ChannelsFile& file);

}  // namespace vkt::firmware
