// Release channels and the staged rollout: the user's beta choice, this computer's rollout number, and the
// rollout file with the last valid copy kept for when the server's is missing or broken. Used by the firmware
// list and the application update.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "core/guarded.h"
#include "core/paths.h"
#include "firmware/rollout/rollout_file.h"

namespace vkt::firmware {

inline constexpr std::string_view kRolloutPath = "/rollout.json";
inline constexpr std::chrono::seconds kRolloutTimeLimit{10};

// The lock around release-channels.json: loading the rollout, drawing the rollout number and changing the
// beta choice each read and write the file under it, so that none overwrites another's change.
class ChannelsState {
  public:
    explicit ChannelsState(std::filesystem::path data_folder = core::data_dir())
        : folder_(std::move(data_folder)) {}

    // The releases to use, given the download of the rollout file (its body or the download's message): the
    // downloaded ones when valid (kept as the last valid copy), else the last valid copy, else none.
    std::vector<RolloutRelease> load_rollout(const core::Expected<std::string>& download);
    // This computer's rollout number (0 to 99), drawn and stored the first time.
    unsigned rollout_number();
    // The stored beta choice.
    bool beta();
    // Stores the beta choice, keeping the rest of the file. Nothing on success, else the message.
    core::Expected<void> set_beta(bool on);

  private:
    core::Guarded<std::filesystem::path> folder_;
};

// Downloads the rollout file from the server with this base address.
core::Expected<std::string> fetch_rollout_file(const std::string& base_address);

// A number from 0 to 99, each about equally likely.
unsigned draw_rollout_number();

}  // namespace vkt::firmware
