// The built-in simulated pedal: a model of the pedal's firmware behind the same HidBackend interface as
// hidapi, for people without a pedal and for tests. Tests reach its fault switches and test controls.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/expected.h"
#include "pedal/hid_backend.h"
#include "pedal/simulated_firmware.h"

namespace vkt::pedal {

class SimulatedPedal {
  public:
    struct Model {
        std::string firmware_version = "1.2.0";  // "1.0.0" is the oldest firmware, without report 0x07
        std::string min_app_version = "1.0";     // the oldest configurator its firmware information names
        std::string serial_number = "SIM-0001";  // also seeds the pedal's unique id
        std::uint8_t signing_key_code = 0x10;    // "vkt-1"
        std::string build_id = "sim12345";       // up to 8 ASCII bytes
    };

    SimulatedPedal() : SimulatedPedal(Model{}) {}
    explicit SimulatedPedal(Model model);

    const Model& model() const { return model_; }
    HidDeviceInfo identity() const;

    // Fault switches.
    void unplug();
    void plug_in();
    // Non-const: looking for the pedal ends a restart whose time has come.
    bool plugged_in();
    // The next `count` feature-report sends are refused as a busy pedal refuses them.
    void refuse_next_sends(int count);
    // The next feature-report get fails with this library error.
    void fail_next_get(std::string error);
    // Every feature-report transfer takes this long, as a slow pedal or a long exchange would.
    void set_transfer_delay(std::chrono::milliseconds delay);
    // On: the pedal acknowledges each choice of its active curve set (the active profile) and keeps the
    // one it had, as a pedal that loses the write would.
    void ignore_active_preset_writes(bool on);

    // On: each firmware update that installs a new firmware resets these profiles (1 to 10) to their factory
    // state, as a firmware that moves the settings area loses what they held.
    void reset_profiles_at_update(std::vector<std::size_t> slots);

    // The bootloader, as a firmware update sees it.
    // The flashing program has detached the pedal: it is gone as a HID device and waits in update mode.
    void enter_update_mode();
    // The update has ended; the pedal restarts, and after `restart` it is back as a HID device, running the
    // firmware `installed` names when there is one, else the firmware it had. What it stores stays.
    struct Installed {
        std::string version;
        std::string build_id;
    };
    void restart_after(std::chrono::milliseconds restart, std::optional<Installed> installed);
    // Is it on USB, as a HID device or waiting in update mode (not while it restarts)?
    bool on_usb();
    // The code of the key its bootloader accepts, as report 0x07 carries it.
    std::uint8_t bootloader_key_code() const;

    // Test controls.
    // Stops the pedals moving: the sensors read these raw 24-bit counts until the next call.
    void freeze_readings(std::uint32_t ch1, std::uint32_t ch2, std::uint32_t ch3);
    // The simulated foot (demonstrations and tests): holds channels still or lets them sweep. A frozen
    // reading wins over it.
    void set_foot(simulated::Foot foot);
    simulated::Foot foot() const;
    // Off: the pedal sends no input report of its own and reads deliver only queued reports.
    void set_automatic_input_reports(bool on);
    // Reports waiting on the host are delivered oldest first, one per read, before any the pedal computes.
    void queue_input_report(std::vector<std::uint8_t> report);
    // The next feature-report get that is answered returns only its first `length` bytes.
    void answer_short_next_get(std::size_t length);
    // Every feature report the firmware took, in order.
    std::vector<std::vector<std::uint8_t>> taken_sends() const;
    // Every feature-report send tried on any handle, taken, refused or sent to a gone pedal.
    std::size_t send_attempts() const;
    // The whole answer a get of `id` would return now; nothing when the firmware lacks the report.
    std::optional<std::vector<std::uint8_t>> current_report(std::uint8_t id) const;
    // From now on a get of `id` answers exactly these bytes, whatever the firmware holds or lacks.
    void set_feature_report(std::uint8_t id, std::vector<std::uint8_t> bytes);
    // The next `count` gets of `id` fail as a stalled transfer.
    void fail_gets_of(std::uint8_t id, int count);

    // The firmware's side of the transfers. `connection` is the plug-in count when the handle was opened:
    // a handle opened before an unplug stays dead, as a hidraw handle does.
    core::Expected<std::size_t> receive_feature_report(std::uint64_t connection,
                                                       std::span<const std::uint8_t> report);
    core::Expected<std::size_t> answer_feature_report(std::uint64_t connection,
                                                      std::span<std::uint8_t> buffer);
    core::Expected<std::size_t> send_input_report(std::uint64_t connection, std::span<std::uint8_t> buffer,
                                                  int timeout_ms);
    std::uint64_t connection_count();

  private:
    using Clock = std::chrono::steady_clock;

    void wait_transfer_delay() const;
    // A restart whose time has come ends now. Called with the lock held.
    void finish_restart_locked();
    void plug_in_locked();
    bool alive(std::uint64_t connection) const;
    simulated::RawReadings readings_at(Clock::time_point now) const;
    std::int64_t frame_at(Clock::time_point now) const;

    Model model_;
    mutable std::mutex mutex_;
    std::condition_variable input_waiting_;
    bool plugged_in_ = true;
    bool in_update_mode_ = false;
    // A restart under way: when the pedal is back, and the firmware it then runs. Checked whenever
    // someone looks for the pedal, so that no timer thread is needed.
    std::optional<Clock::time_point> back_at_;
    std::optional<Installed> installing_;
    std::uint64_t plug_count_ = 1;
    int refused_sends_ = 0;
    std::optional<std::string> next_get_error_;
    std::chrono::milliseconds transfer_delay_{0};
    bool ignore_active_preset_ = false;
    std::vector<std::size_t> reset_at_update_;

    simulated::SimulatedFirmware firmware_;
    Clock::time_point powered_up_;
    std::optional<simulated::RawReadings> frozen_;
    simulated::Foot foot_;
    bool automatic_reports_ = true;
    std::int64_t last_sent_frame_ = -1;  // the USB frame whose input report the host last took
    std::deque<std::vector<std::uint8_t>> queued_reports_;

    std::map<std::uint8_t, std::vector<std::uint8_t>> forced_answers_;
    std::map<std::uint8_t, int> failing_gets_;
    std::optional<std::size_t> short_next_get_;
    std::vector<std::vector<std::uint8_t>> taken_sends_;
    std::size_t send_attempts_ = 0;
};

class SimulatedBackend : public HidBackend {
  public:
    explicit SimulatedBackend(std::shared_ptr<SimulatedPedal> pedal) : pedal_(std::move(pedal)) {}
    core::Expected<std::unique_ptr<HidContext>> start() override;
    SimulatedPedal& pedal() { return *pedal_; }
    std::shared_ptr<SimulatedPedal> shared_pedal() const { return pedal_; }

  private:
    std::shared_ptr<SimulatedPedal> pedal_;
};

}  // namespace vkt::pedal
