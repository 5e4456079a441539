/*
 * Keeps the staged-rollout state in release-channels.json under the folder lock. Each
 * ChannelsState method locks the folder, reads the whole file, changes one field and writes the
 * whole file back, so the beta choice, the rollout number and the last valid rollout don't
 * overwrite each other. fetch_rollout_file gets the server's body, and load_rollout validates it
 * or falls back to the stored copy. draw_rollout_number supplies the number that rollout_number
 * stores the first time it is asked.
 */
#include "firmware/rollout/release_channels.h"

#include <array>
#include <optional>
#include <random>

#include <openssl/rand.h>

#include "core/expected.h"
#include "core/logger.h"
#include "firmware/firmware_state.h"
#include "firmware/rollout/release_channels_file.h"
#include "services/net/server.h"
#include "services/net/url.h"

namespace vkt::firmware {
namespace {

constexpr const char* kModule = "release_channels";

}  // namespace

// The channels file is read before the download is judged, so that a failed download can still
// fall back to the stored copy.
std::vector<RolloutRelease> ChannelsState::load_rollout(const core::Expected<std::string>& download) {
    auto folder = folder_.lock();
    std::optional<ChannelsFile> file;
    if (folder) file = read_channels_file(**folder);

    // A failed lock is reported ahead of a failed download, and the body is validated only when
    // both succeed.
    core::Expected<std::vector<RolloutRelease>> releases = !folder
                                                               ? std::unexpected(core::failed_to_lock_state())
                                                           : !download ? std::unexpected(download.error())
                                                                       : read_rollout_file(download.value());
    if (releases) {
        // `file` is always set here, because a valid result needs the lock. The file is rewritten
        // only when the valid rollout differs from the stored one, and a failed write is only
        // logged while the downloaded releases are still used.
        if (file->last_rollout != *releases) {
            file->last_rollout = *releases;
            if (auto written = write_channels_file(**folder, *file); !written)
                core::log::warn(kModule, "Rollout: couldn't store the rollout file: {}", written.error());
        }
        return std::move(*releases);
    }
    if (file && file->last_rollout) {
        core::log::warn(kModule, "Rollout: {}; using the last valid one", releases.error());
        return std::move(*file->last_rollout);
    }
    // With neither a valid download nor a stored copy the result is empty, so no staged release is
    // offered.
    core::log::warn(kModule, "Rollout: {}; no staged releases", releases.error());
    return {};
}

unsigned ChannelsState::rollout_number() {
    auto folder = folder_.lock();
    if (!folder) {
        // Without the lock, each call draws a fresh number that is never stored, so the answers
        // can differ between calls.
        unsigned drawn = draw_rollout_number();
        core::log::warn(kModule, "Rollout: couldn't store the rollout number: {}",
                        core::failed_to_lock_state());
        return drawn;
    }
    ChannelsFile file = read_channels_file(**folder);
    // A stored number wins, so this computer keeps its place in the rollout as long as the file
    // lasts.
    if (file.rollout_number) return *file.rollout_number;
    file.rollout_number = draw_rollout_number();
    // If storing fails, this call still returns the drawn number, but the next call draws a new
    // one.
    if (auto written = write_channels_file(**folder, file); !written)
        core::log::warn(kModule, "Rollout: couldn't store the rollout number: {}", written.error());
    return *file.rollout_number;
}

bool ChannelsState::beta() {
    auto folder = folder_.lock();
    // An unlockable folder reads as not beta.
    return folder && read_channels_file(**folder).beta;
}

core::Expected<void> ChannelsState::set_beta(bool on) {
    auto folder = folder_.lock();
    if (!folder) return std::unexpected(core::failed_to_lock_state());
    ChannelsFile file = read_channels_file(**folder);
    file.beta = on;
    return write_channels_file(**folder, file);
}

core::Expected<std::string> fetch_rollout_file(const std::string& base_address) {
    return services::bounded_download(services::address_with_path(base_address, kRolloutPath),
                                      kRolloutTimeLimit, kMaxRolloutBytes);
}

unsigned draw_rollout_number() {
    // Bytes of 200 and above are drawn again, so that each of the 100 numbers covers exactly two byte values.
    while (true) {
        std::array<unsigned char, 16> bytes{};
        if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
            std::random_device device;
            for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
        }
        // The first byte below 200 decides: 137 gives 37 and 237 is skipped. If all 16 bytes are
        // 200 or above, the loop draws again. If OpenSSL fails, std::random_device fills the bytes
        // instead.
        for (unsigned char byte : bytes)
            if (byte < 200) return byte % 100;
    }
}

}  // namespace vkt::firmware
