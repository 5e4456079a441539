/*
 * Simulates a pedal behind the HID backend interface: SimulatedContext lists and opens it, and
 * SimulatedDevice forwards each transfer to SimulatedPedal, tagged with the connection number the
 * handle was opened on. SimulatedPedal guards its state with one mutex. Unplugging, update mode or
 * a timed restart cut the connection. A restart completes only when a later query finds its time
 * has passed; it then installs any pending firmware and raises the plug count, so handles opened
 * earlier fail. Test hooks inject refused sends, failing or short gets, forced answers, delays and
 * queued input reports, and the simulated firmware answers gets from readings computed for the
 * moment of each call.
 */
#include "pedal/simulated_pedal.h"

#include <algorithm>
#include <array>
#include <thread>

#include "core/bytes.h"
#include "core/expected.h"
#include "pedal/hid_service.h"
#include "pedal/protocol.h"

namespace vkt::pedal {
namespace {

// The texts hidapi's hidraw build gives for the same failures on a real pedal.
constexpr const char* kNoDevice = "No HID devices with requested VID/PID found in the system.";
constexpr const char* kSendGone = "ioctl (SFEATURE): No such device";
constexpr const char* kGetGone = "ioctl (GFEATURE): No such device";
constexpr const char* kSendRefused = "ioctl (SFEATURE): Broken pipe";
constexpr const char* kGetUnknown = "ioctl (GFEATURE): Broken pipe";
constexpr const char* kReadGone = "hid_read_timeout: unexpected poll error (device disconnected)";

// The report that chooses the active curve set: its id and the slot.
constexpr std::uint8_t kActiveCurveChoice = 0x10;
// Matches only a two-byte send starting with that id, so ignore_active_preset_writes can drop it
// while still reporting success.
bool chooses_active_curve(std::span<const std::uint8_t> report) {
    return report.size() == 2 && report[0] == kActiveCurveChoice;
}

class SimulatedDevice : public HidDevice {
  public:
    // `connection` is the plug count when the handle was opened; each call passes it so the pedal
    // can refuse a handle that outlived an unplug or restart.
    SimulatedDevice(std::shared_ptr<SimulatedPedal> pedal, std::uint64_t connection)
        : pedal_(std::move(pedal)), connection_(connection) {}
    core::Expected<std::size_t> send_feature_report(std::span<const std::uint8_t> report) override {
        return pedal_->receive_feature_report(connection_, report);
    }
    core::Expected<std::size_t> get_feature_report(std::span<std::uint8_t> buffer) override {
        return pedal_->answer_feature_report(connection_, buffer);
    }
    core::Expected<std::size_t> read_input_report(std::span<std::uint8_t> buffer, int timeout_ms) override {
        return pedal_->send_input_report(connection_, buffer, timeout_ms);
    }

  private:
    std::shared_ptr<SimulatedPedal> pedal_;
    std::uint64_t connection_;
};

class SimulatedContext : public HidContext {
  public:
    explicit SimulatedContext(std::shared_ptr<SimulatedPedal> pedal) : pedal_(std::move(pedal)) {}
    std::vector<HidDeviceInfo> enumerate(std::uint16_t vendor_id) override {
        // Only the vendor id is checked here; the product id is left to open.
        if (!pedal_->plugged_in() || vendor_id != kPedalVendorId) return {};
        return {pedal_->identity()};
    }
    core::Expected<std::unique_ptr<HidDevice>> open(std::uint16_t vendor_id,
                                                    std::uint16_t product_id) override {
        auto identity = pedal_->identity();
        if (!pedal_->plugged_in() || vendor_id != identity.vendor_id || product_id != identity.product_id)
            return std::unexpected(kNoDevice);
        // connection_count() takes the lock and first completes a due restart, so a pedal that has
        // come back hands out a handle for its new connection.
        return std::unique_ptr<HidDevice>(
            std::make_unique<SimulatedDevice>(pedal_, pedal_->connection_count()));
    }

  private:
    std::shared_ptr<SimulatedPedal> pedal_;
};

// The pedal is a full-speed USB device polled once per 1 ms frame; it puts one input report in each frame.
constexpr auto kFrame = std::chrono::milliseconds(1);
// Report id, three axes and the byte of the game controller's (unused) buttons.
constexpr std::size_t kInputReportLength = 8;

}  // namespace

// The firmware takes its identity from the model, and the power-up time starts the clock for
// uptime, readings and input frames.
SimulatedPedal::SimulatedPedal(Model model)
    : model_(std::move(model)),
      firmware_({model_.firmware_version, model_.min_app_version, model_.signing_key_code, model_.build_id,
                 model_.serial_number}),
      powered_up_(Clock::now()) {}

HidDeviceInfo SimulatedPedal::identity() const {
    return {kPedalVendorId, kPedalProductId, "Vektorik", "VKT Pedals (Simulated)", model_.serial_number};
}

void SimulatedPedal::unplug() {
    std::lock_guard lock(mutex_);
    plugged_in_ = false;
    // What the host had buffered dies with the hidraw node.
    queued_reports_.clear();
    // Wakes any read blocked in send_input_report so it sees the pedal gone and fails with
    // kReadGone.
    input_waiting_.notify_all();
}

void SimulatedPedal::plug_in() {
    std::lock_guard lock(mutex_);
    plug_in_locked();
}

// Only a change from unplugged counts as a new connection: the count rises, uptime restarts at
// zero, and with no frame sent, frame 0 (greater than -1) gets a report. Called while plugged in,
// it keeps the count and clock but still clears update mode and any pending restart.
void SimulatedPedal::plug_in_locked() {
    if (!plugged_in_) {
        ++plug_count_;
        powered_up_ = Clock::now();
        last_sent_frame_ = -1;
    }
    plugged_in_ = true;
    in_update_mode_ = false;
    back_at_.reset();
    installing_.reset();
}

bool SimulatedPedal::plugged_in() {
    std::lock_guard lock(mutex_);
    // Queries like this are where a pending restart actually completes.
    finish_restart_locked();
    return plugged_in_;
}

std::uint64_t SimulatedPedal::connection_count() {
    std::lock_guard lock(mutex_);
    finish_restart_locked();
    return plug_count_;
}

// Gone as a HID device but still on USB, as on_usb shows; clearing back_at_ means no restart
// brings it back by itself.
void SimulatedPedal::enter_update_mode() {
    std::lock_guard lock(mutex_);
    plugged_in_ = false;
    in_update_mode_ = true;
    back_at_.reset();
    queued_reports_.clear();
    input_waiting_.notify_all();
}

// A restart of zero or less returns the pedal at once through the finish call at the end; with
// `installed`, the return also installs that firmware.
void SimulatedPedal::restart_after(std::chrono::milliseconds restart, std::optional<Installed> installed) {
    std::lock_guard lock(mutex_);
    plugged_in_ = false;
    in_update_mode_ = false;
    queued_reports_.clear();
    input_waiting_.notify_all();
    back_at_ = Clock::now() + restart;
    installing_ = std::move(installed);
    finish_restart_locked();
}

bool SimulatedPedal::on_usb() {
    std::lock_guard lock(mutex_);
    finish_restart_locked();
    return plugged_in_ || in_update_mode_;
}

std::uint8_t SimulatedPedal::bootloader_key_code() const {
    std::lock_guard lock(mutex_);
    return firmware_.signing_key_code();
}

// Runs under the lock and does nothing until back_at_ has passed; plug_in_locked then clears
// back_at_, so each restart completes once. Profiles listed by reset_profiles_at_update are reset
// only when firmware is installed.
void SimulatedPedal::finish_restart_locked() {
    if (!back_at_ || Clock::now() < *back_at_) return;
    if (installing_) {
        firmware_.install(installing_->version, installing_->build_id);
        for (auto slot : reset_at_update_) {
            firmware_.reset_profile(slot);
            // Kept as the reports that would store the factory values, so that whoever replays what the pedal
            // took (the command line's --simulated-pedal-memory) finds the profiles reset too.
            for (std::uint8_t base :
                 {protocol::kActiveCalibration, protocol::kActiveCurve, protocol::kPresetNameBase}) {
                // Each report id is the base plus the slot, so slot 3 uses kActiveCalibration + 3;
                // the firmware answers it with zero readings and zero uptime.
                const auto id = static_cast<std::uint8_t>(base + slot);
                simulated::ReportBuffer answer{};
                const auto length = firmware_.answer(id, {}, {}, answer);
                taken_sends_.emplace_back(answer.begin(),
                                          answer.begin() + static_cast<std::ptrdiff_t>(length));
            }
        }
    }
    plug_in_locked();
}

// Each of the next `count` sends fails with kSendRefused before the firmware sees it, yet still
// counts as an attempt.
void SimulatedPedal::refuse_next_sends(int count) {
    std::lock_guard lock(mutex_);
    refused_sends_ = count;
}

void SimulatedPedal::reset_profiles_at_update(std::vector<std::size_t> slots) {
    std::lock_guard lock(mutex_);
    reset_at_update_ = std::move(slots);
}

void SimulatedPedal::ignore_active_preset_writes(bool on) {
    std::lock_guard lock(mutex_);
    ignore_active_preset_ = on;
}

// Applies to the next get only, whatever its id, once the connection check passes.
void SimulatedPedal::fail_next_get(std::string error) {
    std::lock_guard lock(mutex_);
    next_get_error_ = std::move(error);
}

// The sleep happens outside the lock in wait_transfer_delay, so other calls proceed meanwhile.
void SimulatedPedal::set_transfer_delay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    transfer_delay_ = delay;
}

void SimulatedPedal::freeze_readings(std::uint32_t ch1, std::uint32_t ch2, std::uint32_t ch3) {
    std::lock_guard lock(mutex_);
    // Masking keeps the values within 24 bits; 0x1234567 becomes 0x234567.
    frozen_ = simulated::RawReadings{ch1 & 0xFFFFFF, ch2 & 0xFFFFFF, ch3 & 0xFFFFFF};
}

void SimulatedPedal::set_foot(simulated::Foot foot) {
    std::lock_guard lock(mutex_);
    foot_ = foot;
}

simulated::Foot SimulatedPedal::foot() const {
    std::lock_guard lock(mutex_);
    return foot_;
}

void SimulatedPedal::set_automatic_input_reports(bool on) {
    std::lock_guard lock(mutex_);
    automatic_reports_ = on;
    input_waiting_.notify_all();
}

void SimulatedPedal::queue_input_report(std::vector<std::uint8_t> report) {
    std::lock_guard lock(mutex_);
    queued_reports_.push_back(std::move(report));
    input_waiting_.notify_all();
}

void SimulatedPedal::answer_short_next_get(std::size_t length) {
    std::lock_guard lock(mutex_);
    short_next_get_ = length;
}

std::vector<std::vector<std::uint8_t>> SimulatedPedal::taken_sends() const {
    std::lock_guard lock(mutex_);
    return taken_sends_;
}

std::size_t SimulatedPedal::send_attempts() const {
    std::lock_guard lock(mutex_);
    return send_attempts_;
}

// What a get of `id` would answer, without a connection, injected failures or short answers; a
// forced answer wins over the firmware, as in answer_feature_report.
std::optional<std::vector<std::uint8_t>> SimulatedPedal::current_report(std::uint8_t id) const {
    std::lock_guard lock(mutex_);
    if (auto forced = forced_answers_.find(id); forced != forced_answers_.end()) return forced->second;
    const auto now = Clock::now();
    simulated::ReportBuffer answer;
    const auto length =
        firmware_.answer(id, readings_at(now),
                         std::chrono::duration_cast<std::chrono::milliseconds>(now - powered_up_), answer);
    if (length == 0) return std::nullopt;
    return std::vector<std::uint8_t>(answer.begin(), answer.begin() + static_cast<std::ptrdiff_t>(length));
}

// The override stays for this id; nothing here removes it.
void SimulatedPedal::set_feature_report(std::uint8_t id, std::vector<std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    forced_answers_[id] = std::move(bytes);
}

// A count of zero or less leaves gets of the id working, since only positive counts are used up.
void SimulatedPedal::fail_gets_of(std::uint8_t id, int count) {
    std::lock_guard lock(mutex_);
    failing_gets_[id] = count;
}

void SimulatedPedal::wait_transfer_delay() const {
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(mutex_);
        delay = transfer_delay_;
    }
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
}

// Called under the lock. Alive only while plugged in and only for the current plug count: a handle
// opened at count 2 fails once a restart makes it 3.
bool SimulatedPedal::alive(std::uint64_t connection) const {
    return plugged_in_ && connection == plug_count_;
}

// Frozen readings override the foot; otherwise readings follow the time since power-up.
simulated::RawReadings SimulatedPedal::readings_at(Clock::time_point now) const {
    return frozen_ ? *frozen_ : simulated::readings_with_foot(foot_, now - powered_up_);
}

// Whole milliseconds since power-up: 2.7 ms after it is frame 2.
std::int64_t SimulatedPedal::frame_at(Clock::time_point now) const {
    return (now - powered_up_) / kFrame;
}

core::Expected<std::size_t> SimulatedPedal::receive_feature_report(std::uint64_t connection,
                                                                   std::span<const std::uint8_t> report) {
    wait_transfer_delay();
    std::lock_guard lock(mutex_);
    // Counted before any check, so attempts include sends to a gone pedal and refused ones.
    ++send_attempts_;
    if (!alive(connection)) return std::unexpected(kSendGone);
    if (refused_sends_ > 0) {
        --refused_sends_;
        return std::unexpected(kSendRefused);
    }
    // An ignored active-curve choice reports success but neither reaches the firmware nor joins
    // taken_sends_.
    if (ignore_active_preset_ && chooses_active_curve(report)) return report.size();
    // The firmware stalls the control transfer of a report it lacks or will not take.
    if (!firmware_.take(report)) return std::unexpected(kSendRefused);
    // Only sends the firmware took are recorded, so replaying taken_sends_ rebuilds what the pedal
    // stores.
    taken_sends_.emplace_back(report.begin(), report.end());
    return report.size();
}

core::Expected<std::size_t> SimulatedPedal::answer_feature_report(std::uint64_t connection,
                                                                  std::span<std::uint8_t> buffer) {
    wait_transfer_delay();
    std::lock_guard lock(mutex_);
    if (!alive(connection)) return std::unexpected(kGetGone);
    // Checks run in order: gone pedal, injected error, empty buffer, then failures for this id.
    if (next_get_error_) {
        auto error = std::move(*next_get_error_);
        next_get_error_.reset();
        return std::unexpected(std::move(error));
    }
    if (buffer.empty()) return std::unexpected(kGetUnknown);
    // The caller puts the report id in the first byte of the buffer, as hidapi's get expects.
    const std::uint8_t id = buffer[0];
    if (auto failing = failing_gets_.find(id); failing != failing_gets_.end() && failing->second > 0) {
        --failing->second;
        return std::unexpected(kGetUnknown);
    }

    simulated::ReportBuffer own;
    std::span<const std::uint8_t> answer;
    if (auto forced = forced_answers_.find(id); forced != forced_answers_.end()) {
        answer = forced->second;
    } else {
        const auto now = Clock::now();
        const auto length =
            firmware_.answer(id, readings_at(now),
                             std::chrono::duration_cast<std::chrono::milliseconds>(now - powered_up_), own);
        if (length == 0) return std::unexpected(kGetUnknown);
        answer = std::span<const std::uint8_t>(own.data(), length);
    }
    // The answer is cut to the buffer, then once more by a pending short length: a 20-byte answer
    // into 64 bytes with a short length of 5 gives 5.
    auto length = std::min(buffer.size(), answer.size());
    if (short_next_get_) {
        length = std::min(length, *short_next_get_);
        short_next_get_.reset();
    }
    std::copy_n(answer.begin(), length, buffer.begin());
    return length;
}

// Reports come lazily: rather than a thread filling a queue every millisecond, a read works out the report of
// the current frame. The host keeps only the newest, so a read answers at most one report per frame: a second
// read in the same frame finds none, and one that may wait sleeps until the next frame begins.
core::Expected<std::size_t> SimulatedPedal::send_input_report(std::uint64_t connection,
                                                              std::span<std::uint8_t> buffer,
                                                              int timeout_ms) {
    std::unique_lock lock(mutex_);
    auto now = Clock::now();
    // A negative timeout waits forever; zero checks once and returns.
    const bool forever = timeout_ms < 0;
    const auto deadline = now + std::chrono::milliseconds(std::max(timeout_ms, 0));
    while (true) {
        if (!alive(connection)) return std::unexpected(kReadGone);
        // Queued reports go before computed ones, each returned once and cut to the buffer.
        if (!queued_reports_.empty()) {
            const auto& report = queued_reports_.front();
            const auto length = std::min(buffer.size(), report.size());
            std::copy_n(report.begin(), length, buffer.begin());
            queued_reports_.pop_front();
            return length;
        }
        if (automatic_reports_) {
            if (const auto frame = frame_at(now); frame > last_sent_frame_) {
                last_sent_frame_ = frame;
                const auto axes = firmware_.outputs(readings_at(now));
                // Byte 0 is report id 1, the axes go little-endian at bytes 1, 3 and 5, and byte 7
                // stays zero.
                std::array<std::uint8_t, kInputReportLength> report{0x01};
                for (std::size_t axis = 0; axis < 3; ++axis)
                    core::write_u16_le(report, 1 + 2 * axis, axes[axis]);
                const auto length = std::min(buffer.size(), report.size());
                std::copy_n(report.begin(), length, buffer.begin());
                return length;
            }
        }
        // A timed-out read returns 0 bytes rather than an error.
        if (!forever && now >= deadline) return std::size_t{0};
        std::optional<Clock::time_point> wake;
        if (!forever) wake = deadline;
        if (automatic_reports_) {
            // The start of the frame after the last one sent: with frame 5 sent, powered_up_ plus
            // 6 ms.
            const auto next_frame = powered_up_ + (last_sent_frame_ + 1) * kFrame;
            wake = wake ? std::min(*wake, next_frame) : next_frame;
        }
        // Unplugging, queued reports or toggling automatic reports wake the wait early; the loop
        // then checks everything again.
        if (wake)
            input_waiting_.wait_until(lock, *wake);
        else
            input_waiting_.wait(lock);
        now = Clock::now();
    }
}

// Each start makes a new context sharing the same pedal.
core::Expected<std::unique_ptr<HidContext>> SimulatedBackend::start() {
    return std::unique_ptr<HidContext>(std::make_unique<SimulatedContext>(pedal_));
}

}  // namespace vkt::pedal
