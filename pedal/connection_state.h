// The one connection to the pedal: the open handle behind the connection lock, and the flag a firmware
// update sets while it owns the pedal.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "core/guarded.h"
#include "pedal/device.h"
#include "pedal/hid_backend.h"

namespace vkt::pedal {

// Why begin_firmware_update refused: another update holds the pedal, or the program is installing its own
// update and replaces itself in a moment (any other refusal is a lock failure).
inline constexpr std::string_view kFirmwareUpdateAlreadyRunning = "A firmware update is already running";
inline constexpr std::string_view kAppUpdateRestarting =
    "The app is installing its update and restarts in a moment. Update the firmware after the restart.";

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
    // The connection lock taken to connect afresh, also when it is broken: the holder closes the handle at
    // once, so that no pedal in an unknown state is left behind it.
    Access lock_to_reconnect() { return device_.lock_to_repair(); }
    bool update_running() const { return owner_.load() == Owner::FirmwareUpdate; }

    // The firmware update's hand-over: sets the flag (compare-and-set), takes the lock, closes the handle.
    // Errors: "A firmware update is already running"; kAppUpdateRestarting; "Failed to lock the device" (the
    // flag is cleared).
    core::Expected<bool> begin_firmware_update();
    // Clears the flag when the firmware update has ended, whatever its outcome.
    void end_firmware_update() { release(Owner::FirmwareUpdate); }

    // The application update's question before a restart: the lock, taken at once without waiting, or
    // nothing when the flag is set or the lock is busy or broken. Holding it keeps pedal commands out. From
    // a successful answer on, firmware updates are refused until end_app_restart: the install may wait
    // minutes for a password, and a flash then would be cut off when the program replaces itself.
    std::optional<Access> try_lock_for_restart();
    // The restart failed: firmware updates may run again. Never called once the program is being replaced.
    void end_app_restart() { release(Owner::AppRestart); }

  private:
    std::shared_ptr<HidBackend> backend_;
    Sleeper sleeper_ = real_sleeper();
    // Who holds the pedal beyond the lock: one atomic so that a flash and a restart can never both start.
    enum class Owner { Nobody, FirmwareUpdate, AppRestart };
    void release(Owner owner) {
        auto expected = owner;
        owner_.compare_exchange_strong(expected, Owner::Nobody);
    }

    core::Guarded<Handle> device_;
    std::atomic<Owner> owner_{Owner::Nobody};
};

}  // namespace vkt::pedal
