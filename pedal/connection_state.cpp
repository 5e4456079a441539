/*
 * Claims the pedal for a firmware update or an application restart. The owner atomic is set by
 * compare-and-set before the connection lock is taken. If the lock cannot be had, the owner is
 * released again, so it never stays claimed without a holder.
 */
#include "pedal/connection_state.h"

#include "core/expected.h"

namespace vkt::pedal {

core::Expected<bool> ConnectionState::begin_firmware_update() {
    auto expected = Owner::Nobody;
    // On failure, expected holds the current owner, which chooses the message.
    if (!owner_.compare_exchange_strong(expected, Owner::FirmwareUpdate)) {
        bool restarting = expected == Owner::AppRestart;
        return std::unexpected(
            std::string(restarting ? kAppUpdateRestarting : kFirmwareUpdateAlreadyRunning));
    }
    auto access = device_.lock();
    if (!access) {
        end_firmware_update();
        return std::unexpected("Failed to lock the device");
    }
    (*access)->reset();
    return true;
}

std::optional<ConnectionState::Access> ConnectionState::try_lock_for_restart() {
    auto expected = Owner::Nobody;
    if (!owner_.compare_exchange_strong(expected, Owner::AppRestart)) return std::nullopt;
    auto access = device_.try_lock();
    // A busy or broken lock gives up the claim and returns nothing.
    if (!access) end_app_restart();
    return access;
}

}  // namespace vkt::pedal
