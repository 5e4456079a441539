// The firmware update itself (`flash_firmware`): re-checks that the file is still the image the download
// verified, refuses an image the bootloader of a pedal already in update mode would reject, takes the pedal
// away from the HID connection for the whole update, runs the flashing program, and runs it once more when
// writing broke off with the pedal in update mode.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "core/expected.h"
#include "core/worker_pool.h"
#include "firmware/firmware_state.h"
#include "firmware/flash/flash_events.h"
#include "firmware/flash/flash_failure.h"
#include "firmware/flash/simulated_flashing.h"
#include "firmware/usb/usb_devices.h"
#include "pedal/connection_state.h"
#include "services/desktop/openers.h"

namespace vkt::firmware {

// What a firmware update works with: the downloads it verified, the pedal's connection (which the update
// takes over for its whole length) and the pool for blocking USB look-ups.
struct FlashContext {
    FirmwareState& firmware;
    pedal::ConnectionState& connection;
    core::WorkerPool& blocking_pool;
};

// Whether a firmware update owns the pedal right now: pedal connections and the application's restart are
// refused meanwhile.
bool firmware_update_running(pedal::ConnectionState& connection);

// The waits before the second run: the pedal needs a moment to drop off USB and come back.
struct RetryWaits {
    std::chrono::milliseconds before_looking{1000};
    std::chrono::milliseconds looking_at_most{15000};
    std::chrono::milliseconds look_every{250};
    std::chrono::milliseconds after_seen{1000};
};

struct FlashSettings {
    // The folder that holds binaries/vkt-dfu-util: the program's own, or why it is not known.
    core::Expected<std::filesystem::path> program_folder = services::resource_dir();
    std::chrono::milliseconds first_run_limit{180000};
    std::chrono::milliseconds second_run_limit{90000};
    RetryWaits retry_waits;
    UsbTree usb_tree;
    // Set for the simulated pedal: its stand-in flashing program runs, and it plays the bootloader.
    std::shared_ptr<SimulatedFlashing> simulated;
};

struct FlashRequest {
    std::filesystem::path path;    // as `download_firmware` returned it
    bool allow_other_key = false;  // skip the update-mode key check
};

// Nothing when the image was written (or writing ended and the version check read back afterwards
// decides); else the failure. Blocks for the whole update.
std::optional<FlashFailure> flash_firmware(const FlashContext& state, const FlashRequest& request,
                                           const FlashEvents& events, const FlashSettings& settings = {});

}  // namespace vkt::firmware
