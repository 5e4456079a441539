#include "pedal/connection_state.h"

namespace vkt::pedal {

Outcome<bool> ConnectionState::begin_firmware_update() {
    bool expected = false;
    if (!update_running_.compare_exchange_strong(expected, true))
        return Outcome<bool>::error(std::string(kFirmwareUpdateAlreadyRunning));
    auto access = device_.lock();
    if (!access) {
        update_running_.store(false);
        return Outcome<bool>::error("Failed to lock the device");
    }
    (*access)->reset();
    return true;
}

std::optional<ConnectionState::Access> ConnectionState::try_lock_for_restart() {
    if (update_running_.load()) return std::nullopt;
    return device_.try_lock();
}

}  // namespace vkt::pedal
