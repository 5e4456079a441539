// The one connection to the pedal: the open handle behind the connection lock, and the flag a firmware
// update sets while it owns the pedal.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/command_result.h"
#include "core/guarded.h"
#include "pedal/device.h"
#include "pedal/hid_backend.h"

namespace vkt::pedal {

// Why begin_firmware_update refused: another update holds the pedal (any other refusal is a lock failure).
inline constexpr std::string_view kFirmwareUpdateAlreadyRunning = "A firmware update is already running";

class ConnectionState {
public:
    using Handle = std::unique_ptr<HidDevice>;  // empty: not connected
    using Access = core::Guarded<Handle>::Access;

    explicit ConnectionState(std::shared_ptr<HidBackend> backend) : backend_(std::move(backend)) {}

    HidBackend& backend() { return *backend_; }
    // How resend waits pass; tests replace it with a clock of their own.
    const Sleeper& sleeper() const { return sleeper_; }
    void set_sleeper(Sleeper sleeper) { sleeper_ = std::move(sleeper); }

    // The connection lock; nothing when it is broken.
    std::optional<Access> lock() { return device_.lock(); }
    bool update_running() const { return update_running_.load(); }

    // The firmware update's hand-over: sets the flag (compare-and-set), takes the lock, closes the handle.
    // Errors: "A firmware update is already running"; "Failed to lock the device" (the flag is cleared).
    Outcome<bool> begin_firmware_update();
    // Clears the flag when the firmware update has ended, whatever its outcome.
    void end_firmware_update() { update_running_.store(false); }

    // The application update's question before a restart: the lock, taken at once without waiting, or
    // nothing when the flag is set or the lock is busy or broken. Holding it keeps pedal commands out.
    std::optional<Access> try_lock_for_restart();

private:
    std::shared_ptr<HidBackend> backend_;
    Sleeper sleeper_ = real_sleeper();
    core::Guarded<Handle> device_;
    std::atomic<bool> update_running_{false};
};

}  // namespace vkt::pedal
