/*
 * Turns a failed flashing run into a FlashFailure with a code and a message the user can act on.
 * verdict_for tests the run's timeout flag, its stage and a lower-cased copy of its output in a
 * fixed order; the first match picks the verdict, and a generic "failed" covers everything else.
 * classify_failed_run adds the run's facts, and could_not_start covers a program that never ran.
 */
#include "firmware/flash/flash_classification.h"

#include <string_view>

#include <fmt/format.h>

#include "core/text.h"

namespace vkt::firmware {
namespace {

struct Verdict {
    const char* code;
    std::string message;
};

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

Verdict verdict_for(const FlashRunRecord& run) {
    // Lowered once so the text tests ignore case; every phrase below is written in lower case.
    std::string lower = core::ascii_lower(run.output);
    // A timeout decides first, whatever the output says.
    if (run.timed_out)
        return {
            "timeout",
            "The update took too long and was stopped. Unplug the pedal and plug it back in: it starts the "
            "firmware it had. Then try again."};
    if (contains(lower, "more than one dfu capable usb device"))
        return {"severalPedals",
                "More than one pedal set is connected. Unplug all but the one to update, then try again."};
    if (contains(lower, "libusb_error_access"))
        return {
            "noAccess",
            "Linux doesn't let the app open the pedal for the update. Click \"Allow access to the pedal\" "
            "under Hardware Tools \u2192 USB access on this page, then try again."};
    // Stage None or Detaching: the pedal reached update mode but writing never began. Tested
    // before the no-pedal phrases so such a run is not reported as no pedal found.
    if (run.seen_in_update_mode && run.stage <= FlashStage::Detaching)
        return {
            "updateModeDriver",
            "The pedal switched to update mode, but it couldn't be opened there. Unplug the pedal, plug it "
            "back in and try again."};
    if (contains(lower, "no dfu capable usb device") || contains(lower, "cannot open dfu device"))
        return {"noPedal", "No pedal was found for the update. Check that it is plugged in, then try again."};
    // Writing or Finishing.
    if (run.stage >= FlashStage::Writing)
        return {
            "writeFailed",
            "Writing the firmware failed. Plug the pedal into another USB port, directly on the PC (no USB "
            "hub or extension cable): it starts the firmware it had. Then try again."};
    std::string message = "The update failed. See the details below.";
    // The exit code is added only when known; exit code 74 gives "... (dfu-util exit code 74)".
    if (run.exit_code) message += fmt::format(" (dfu-util exit code {})", *run.exit_code);
    return {"failed", std::move(message)};
}

}  // namespace

bool run_succeeded(const FlashRunRecord& run) {
    // An empty exit_code does not equal 0, so a run ended by a signal never counts as a success.
    return !run.timed_out && run.exit_code == 0;
}

FlashFailure classify_failed_run(const FlashRunRecord& run) {
    auto verdict = verdict_for(run);
    // reached_finishing is true only when the run got to Finishing.
    return {verdict.code, std::move(verdict.message), run.seen_in_update_mode, run.output,
            run.stage == FlashStage::Finishing};
}

FlashFailure could_not_start(const std::string& error) {
    // Never seen in update mode, and the log is empty because the program never ran.
    return {"failed", fmt::format("Could not start dfu-util: {}", error), false, "", false};
}

}  // namespace vkt::firmware
