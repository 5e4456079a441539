/*
 * Lets the simulated pedal act as the bootloader around a flash. flash_starts puts it into update
 * mode. flash_ended restarts it after restart_ with the image's version and build id only when the
 * run counted as written and the key matches. pedal_on_usb answers the runner's waits.
 */
#include "firmware/flash/simulated_flashing.h"

#include "core/logger.h"

namespace vkt::firmware {
namespace {

constexpr const char* kModule = "firmware";

// The bootloader starts an image only when it is signed with its own key.
bool bootloader_takes(std::uint8_t pedal_key_code, SigningKey image_key) {
    // The high four bits of the pedal's key code must equal the image key's enum value; Unknown
    // never matches.
    return image_key != SigningKey::Unknown && (pedal_key_code >> 4) == static_cast<std::uint8_t>(image_key);
}

}  // namespace

void SimulatedFlashing::flash_starts() {
    pedal_->enter_update_mode();
}

void SimulatedFlashing::flash_ended(const ImageInfo& image, bool written) {
    std::optional<pedal::SimulatedPedal::Installed> installed;
    if (written && bootloader_takes(pedal_->bootloader_key_code(), image.signing_key)) {
        // A missing build id is passed on as an empty string.
        installed = pedal::SimulatedPedal::Installed{image.version, image.build_id.value_or("")};
        core::log::info(kModule, "The simulated pedal installs firmware {} and restarts", image.version);
    } else {
        core::log::info(kModule, "The simulated pedal restarts with the firmware it had");
    }
    // The pedal restarts in both cases; installed stays empty when the image is not taken.
    pedal_->restart_after(restart_, std::move(installed));
}

bool SimulatedFlashing::pedal_on_usb() {
    return pedal_->on_usb();
}

std::shared_ptr<SimulatedFlashing> simulated_flashing_for(pedal::HidBackend& backend,
                                                          std::chrono::milliseconds restart) {
    // Only a SimulatedBackend has a pedal to hand out; any other back end gets a null pointer.
    auto* simulated = dynamic_cast<pedal::SimulatedBackend*>(&backend);
    if (!simulated) return nullptr;
    return std::make_shared<SimulatedFlashing>(simulated->shared_pedal(), restart);
}

}  // namespace vkt::firmware
