/*
 * Carries out one firmware update. recheck_image re-verifies the file and seals the checked bytes,
 * and check_update_mode_key may refuse the image. begin_firmware_update then takes the connection,
 * FirmwareUpdateClaim gives it back on every exit, and run_with_one_retry runs the flashing
 * program on the sealed copy. A run that broke off while writing with the pedal in update mode
 * gets one more run, after a wait for the pedal to reappear on USB. A run that failed only after
 * writing had finished counts as success, and the version read back decides. For a simulated
 * pedal, its hooks bracket the runs and it answers the USB look-ups.
 */
#include "firmware/flash/flash_runner.h"

#include <thread>

#include "core/logger.h"
#include "core/run_on_worker.h"
#include "core/sealed_copy.h"
#include "firmware/firmware_state.h"
#include "firmware/flash/flash_program.h"
#include "firmware/usb/update_mode.h"

namespace vkt::firmware {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kModule = "firmware";
constexpr const char* kRetryLine = "Writing broke off. Running dfu-util once more.";
constexpr const char* kVersionCheckDecidesLine =
    "dfu-util reported an error after the download was done. Checking whether the pedal installed the "
    "firmware.";

// A failure for an update refused before any run: the given code and message, an empty log, and
// both flags false.
FlashFailure refusal(std::string code, std::string message) {
    return {std::move(code), std::move(message), false, "", false};
}

// The file must still be the one the download checked, byte for byte. The checked bytes go into a sealed
// copy, which is what the flashing program reads: the user's other processes can still replace the file,
// but no longer what is flashed.
std::optional<FlashFailure> recheck_image(FirmwareState& firmware, const std::filesystem::path& path,
                                          std::optional<ImageInfo>& image,
                                          std::optional<core::SealedCopy>& checked_bytes) {
    // image is set from the check in every case, including a refusal.
    auto check = recheck_verified_file(firmware, path);
    image = check.image;
    switch (check.problem) {
        case VerifiedFileCheck::Problem::None: {
            // Only on None are the bytes sealed; checked_bytes stays empty on every refusal, and
            // flash_firmware dereferences it only after this returned nothing.
            auto copy = core::SealedCopy::make("vkt-firmware", check.bytes);
            if (!copy) return refusal("failed", "Could not hold the checked image: " + copy.error());
            checked_bytes.emplace(std::move(copy.value()));
            return std::nullopt;
        }
        case VerifiedFileCheck::Problem::StateLocked:
            return refusal("failed", core::failed_to_lock_state());
        case VerifiedFileCheck::Problem::NotVerified:
            return refusal("notVerified", "This image wasn't checked first");
        case VerifiedFileCheck::Problem::Unreadable:
            return refusal("notVerified", "Could not read the image: " + check.read_error);
        case VerifiedFileCheck::Problem::Changed:
            return refusal("notVerified", "The image file changed after it was checked");
    }
    // Reached only for a problem value the switch does not list.
    return refusal("failed", "The image could not be checked");
}

// The update-running flag, cleared however the update ends.
class FirmwareUpdateClaim {
  public:
    // Constructed only after begin_firmware_update succeeded, so the destructor ends an update
    // that was really begun; copying is deleted so it is ended exactly once.
    explicit FirmwareUpdateClaim(pedal::ConnectionState& connection) : connection_(connection) {}
    FirmwareUpdateClaim(const FirmwareUpdateClaim&) = delete;
    FirmwareUpdateClaim& operator=(const FirmwareUpdateClaim&) = delete;
    ~FirmwareUpdateClaim() { connection_.end_firmware_update(); }

  private:
    pedal::ConnectionState& connection_;
};

// A USB look-up blocks, so it runs on the blocking pool.
bool pedal_on_usb_from_worker(const FlashContext& state, const FlashSettings& settings) {
    // run_on_worker waits for the lambda's result. The bool is wrapped as a CommandResult, and an
    // error or a non-boolean value counts as the pedal not being on USB.
    auto found = core::run_on_worker(state.blocking_pool, [&settings] {
        return core::CommandResult::success(settings.simulated ? settings.simulated->pedal_on_usb()
                                                               : pedal_on_usb(settings.usb_tree));
    });
    return found.ok() && found.value().is_boolean() && found.value().get<bool>();
}

// Only the child program differs for the simulated pedal; limits, parsing and retry stay the same.
const char* flash_program(const FlashSettings& settings) {
    return settings.simulated ? kSimulatedFlashProgram : kFlashProgram;
}

// After writing broke off, the pedal drops off USB and comes back in one mode or the other; a second run
// started before that would find nothing.
void wait_for_pedal_to_return(const FlashContext& state, const FlashSettings& settings) {
    const auto& waits = settings.retry_waits;
    std::this_thread::sleep_for(waits.before_looking);
    // The deadline starts after the first sleep, so with the defaults the whole wait is at most 1
    // s + 15 s + 1 s = 17 s, polling every 250 ms.
    auto deadline = Clock::now() + waits.looking_at_most;
    while (true) {
        if (pedal_on_usb_from_worker(state, settings)) {
            std::this_thread::sleep_for(waits.after_seen);
            return;
        }
        auto now = Clock::now();
        if (now >= deadline) {
            core::log::warn(kModule, "The pedal didn't come back on USB within {}; running dfu-util anyway",
                            limit_text(waits.looking_at_most));
            return;
        }
        // The last sleep is cut to what is left of the deadline, so there is one more look before
        // the deadline check gives up.
        std::this_thread::sleep_for(std::min<Clock::duration>(waits.look_every, deadline - now));
    }
}

// A write failure reported after writing had reached finishing; both callers treat it as done.
bool broke_off_after_writing(const FlashFailure& failure) {
    return failure.code == "writeFailed" && failure.reached_finishing;
}

// The download itself was complete; whether the pedal took the firmware is for the version read back after
// the update to say.
void hand_over_to_version_check(const FlashEvents& events, const char* warning) {
    core::log::warn(kModule, "{}", warning);
    events.log(kVersionCheckDecidesLine);
}

std::optional<FlashFailure> run_with_one_retry(const FlashContext& state, const core::SealedCopy& image,
                                               const FlashEvents& events, const FlashSettings& settings) {
    auto first = run_flash_program(settings.program_folder, image.path(), settings.first_run_limit, events,
                                   image.fd(), flash_program(settings));
    // Nothing from the first run means success, with no retry.
    if (!first) return std::nullopt;
    if (broke_off_after_writing(*first)) {
        hand_over_to_version_check(
            events, "dfu-util failed after the download was done; the version check decides (FLASH-16.6)");
        return std::nullopt;
    }
    // Only a write failure with the pedal in update mode earns the second run; any other failure
    // is returned as the first run reported it.
    if (first->code != "writeFailed" || !first->in_update_mode) return first;

    core::log::warn(kModule, "Writing broke off with the pedal in update mode; running dfu-util once more");
    events.retry();
    events.log(kRetryLine);
    wait_for_pedal_to_return(state, settings);

    auto second = run_flash_program(settings.program_folder, image.path(), settings.second_run_limit, events,
                                    image.fd(), flash_program(settings));
    // A second run that succeeds drops the first run's failure entirely.
    if (!second) return std::nullopt;
    if (broke_off_after_writing(*second)) {
        hand_over_to_version_check(events,
                                   "The second dfu-util run failed after the download was done; the version "
                                   "check decides (FLASH-16.6)");
        return std::nullopt;
    }
    // The returned failure's log holds both runs, joined by the retry line.
    second->log = first->log + kRetryLine + "\n" + second->log;
    return second;
}

}  // namespace

bool firmware_update_running(pedal::ConnectionState& connection) {
    return connection.update_running();
}

std::optional<FlashFailure> flash_firmware(const FlashContext& state, const FlashRequest& request,
                                           const FlashEvents& events, const FlashSettings& settings) {
    std::optional<ImageInfo> image;
    std::optional<core::SealedCopy> checked_bytes;
    // A refusal here returns before the connection is taken, so nothing needs releasing.
    if (auto refused = recheck_image(state.firmware, request.path, image, checked_bytes)) return refused;
    // The simulated pedal is never on USB: its bootloader weighs the key itself when it restarts.
    if (!settings.simulated) {
        // Checked against the USB tree; allow_other_key is passed through for
        // check_update_mode_key to weigh.
        if (auto wrong_key =
                check_update_mode_key(image->signing_key, request.allow_other_key, settings.usb_tree))
            return wrong_key;
    }

    auto started = state.connection.begin_firmware_update();
    if (!started) {
        // An update already running and an application restart under way both count as busy; any
        // other error is reported as failed.
        bool busy = started.error() == pedal::kFirmwareUpdateAlreadyRunning ||
                    started.error() == pedal::kAppUpdateRestarting;
        return refusal(busy ? "busy" : "failed", started.error());
    }
    // From here on, every return, exceptions included, releases the connection.
    FirmwareUpdateClaim claim(state.connection);

    core::log::info(kModule, "Flashing firmware {} ({}, sha256 {})", image->version, request.path.string(),
                    image->sha256);
    if (settings.simulated) settings.simulated->flash_starts();
    auto failure = run_with_one_retry(state, *checked_bytes, events, settings);
    // written is !failure, so runs handed over to the version check also count as written for the
    // simulated bootloader.
    if (settings.simulated) settings.simulated->flash_ended(*image, !failure);
    return failure;
}

}  // namespace vkt::firmware
