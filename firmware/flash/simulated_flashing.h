// A firmware update of the simulated pedal: the flashing runner runs as for a pedal on USB, with the same
// output parser, classification and retry, but its child is the stand-in vkt-dfu-util-simulated, and the
// simulated pedal plays the bootloader: it leaves as a HID device when the flash starts and restarts when it
// ends, running the image's version and build id when the run wrote it and the image is signed with the
// pedal's key, else the firmware it had. A pedal on USB never gets here: only the simulated HID back end has
// a simulated pedal to hand out.
#pragma once

#include <chrono>
#include <memory>

#include "firmware/image/firmware_image.h"
#include "pedal/hid_backend.h"
#include "pedal/simulated_pedal.h"

namespace vkt::firmware {

// The stand-in inside the program's folder, beside the real flashing program.
inline constexpr const char* kSimulatedFlashProgram = "binaries/vkt-dfu-util-simulated";

// How long the simulated pedal takes to install an image and start again.
inline constexpr std::chrono::milliseconds kSimulatedRestart{6000};

class SimulatedFlashing {
  public:
    explicit SimulatedFlashing(std::shared_ptr<pedal::SimulatedPedal> pedal,
                               std::chrono::milliseconds restart = kSimulatedRestart)
        : pedal_(std::move(pedal)), restart_(restart) {}

    // The flashing program detaches the pedal.
    void flash_starts();
    // The flash is over; `written` when the runner counts it as written (the version read back decides).
    void flash_ended(const ImageInfo& image, bool written);
    // The pedal is on USB, in either mode: what the runner waits for before its second run.
    bool pedal_on_usb();

  private:
    std::shared_ptr<pedal::SimulatedPedal> pedal_;
    std::chrono::milliseconds restart_;
};

// The simulated pedal's flashing when `backend` serves the simulated pedal; nothing for any other back end.
std::shared_ptr<SimulatedFlashing> simulated_flashing_for(
    pedal::HidBackend& backend, std::chrono::milliseconds restart = kSimulatedRestart);

}  // namespace vkt::firmware
