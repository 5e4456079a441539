// What a failed run of the flashing program means for the user: a short code and a message they can act
// on, decided from how the run ended and what the program wrote.
#pragma once

#include <optional>
#include <string>

#include "firmware/flash/flash_events.h"
#include "firmware/flash/flash_failure.h"

namespace vkt::firmware {

// How one run of the flashing program went, as the output parser and the process saw it.
struct FlashRunRecord {
    bool timed_out = false;
    std::optional<int> exit_code;  // nothing when a signal ended it (or its end was never seen)
    std::string output;            // the logged lines, original case
    bool seen_in_update_mode = false;
    FlashStage stage = FlashStage::None;
};

// Exited with 0 in time.
bool run_succeeded(const FlashRunRecord& run);

// The failure of a run that did not succeed. The tests are made in a fixed order, since one output can
// match several: the first that matches decides.
FlashFailure classify_failed_run(const FlashRunRecord& run);

// "Could not start dfu-util: {error}".
FlashFailure could_not_start(const std::string& error);

}  // namespace vkt::firmware
