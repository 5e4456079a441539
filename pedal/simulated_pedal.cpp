#include "pedal/simulated_pedal.h"

#include <algorithm>
#include <thread>

#include "pedal/hid_service.h"

namespace vkt::pedal {
namespace {

// The texts hidapi's hidraw build gives for the same failures on a real pedal.
constexpr const char* kNoDevice = "No HID devices with requested VID/PID found in the system.";
constexpr const char* kSendGone = "ioctl (SFEATURE): No such device";
constexpr const char* kGetGone = "ioctl (GFEATURE): No such device";
constexpr const char* kSendRefused = "ioctl (SFEATURE): Broken pipe";
constexpr const char* kGetUnknown = "ioctl (GFEATURE): Broken pipe";
constexpr const char* kReadGone = "hid_read_timeout: unexpected poll error (device disconnected)";

class SimulatedDevice : public HidDevice {
public:
    SimulatedDevice(std::shared_ptr<SimulatedPedal> pedal, std::uint64_t connection)
        : pedal_(std::move(pedal)), connection_(connection) {}
    Outcome<std::size_t> send_feature_report(std::span<const std::uint8_t> report) override {
        return pedal_->receive_feature_report(connection_, report);
    }
    Outcome<std::size_t> get_feature_report(std::span<std::uint8_t> buffer) override {
        return pedal_->answer_feature_report(connection_, buffer);
    }
    Outcome<std::size_t> read_input_report(std::span<std::uint8_t> buffer, int timeout_ms) override {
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
        if (!pedal_->plugged_in() || vendor_id != kPedalVendorId) return {};
        return {pedal_->identity()};
    }
    Outcome<std::unique_ptr<HidDevice>> open(std::uint16_t vendor_id, std::uint16_t product_id) override {
        auto identity = pedal_->identity();
        if (!pedal_->plugged_in() || vendor_id != identity.vendor_id || product_id != identity.product_id)
            return Outcome<std::unique_ptr<HidDevice>>::error(kNoDevice);
        return std::unique_ptr<HidDevice>(std::make_unique<SimulatedDevice>(pedal_, pedal_->connection_count()));
    }

private:
    std::shared_ptr<SimulatedPedal> pedal_;
};

}  // namespace

SimulatedPedal::SimulatedPedal(Model model) : model_(std::move(model)) {}

HidDeviceInfo SimulatedPedal::identity() const {
    return {kPedalVendorId, kPedalProductId, "Vektorik", "VKT Pedals (Simulated)", model_.serial_number};
}

void SimulatedPedal::unplug() {
    std::lock_guard lock(mutex_);
    plugged_in_ = false;
}

void SimulatedPedal::plug_in() {
    std::lock_guard lock(mutex_);
    if (!plugged_in_) ++plug_count_;
    plugged_in_ = true;
}

bool SimulatedPedal::plugged_in() const {
    std::lock_guard lock(mutex_);
    return plugged_in_;
}

std::uint64_t SimulatedPedal::connection_count() const {
    std::lock_guard lock(mutex_);
    return plug_count_;
}

void SimulatedPedal::refuse_next_sends(int count) {
    std::lock_guard lock(mutex_);
    refused_sends_ = count;
}

void SimulatedPedal::fail_next_get(std::string error) {
    std::lock_guard lock(mutex_);
    next_get_error_ = std::move(error);
}

void SimulatedPedal::set_transfer_delay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    transfer_delay_ = delay;
}

void SimulatedPedal::wait_transfer_delay() const {
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(mutex_);
        delay = transfer_delay_;
    }
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
}

bool SimulatedPedal::alive(std::uint64_t connection) const { return plugged_in_ && connection == plug_count_; }

Outcome<std::size_t> SimulatedPedal::receive_feature_report(std::uint64_t connection,
                                                             std::span<const std::uint8_t> report) {
    wait_transfer_delay();
    std::lock_guard lock(mutex_);
    if (!alive(connection)) return Outcome<std::size_t>::error(kSendGone);
    if (refused_sends_ > 0) {
        --refused_sends_;
        return Outcome<std::size_t>::error(kSendRefused);
    }
    if (report.empty()) return Outcome<std::size_t>::error(kSendRefused);
    feature_reports_[report[0]].assign(report.begin(), report.end());
    return report.size();
}

Outcome<std::size_t> SimulatedPedal::answer_feature_report(std::uint64_t connection, std::span<std::uint8_t> buffer) {
    wait_transfer_delay();
    std::lock_guard lock(mutex_);
    if (!alive(connection)) return Outcome<std::size_t>::error(kGetGone);
    if (next_get_error_) {
        auto error = std::move(*next_get_error_);
        next_get_error_.reset();
        return Outcome<std::size_t>::error(std::move(error));
    }
    if (buffer.empty()) return Outcome<std::size_t>::error(kGetUnknown);
    auto stored = feature_reports_.find(buffer[0]);
    if (stored == feature_reports_.end()) return Outcome<std::size_t>::error(kGetUnknown);
    auto length = std::min(buffer.size(), stored->second.size());
    std::copy_n(stored->second.begin(), length, buffer.begin());
    return length;
}

Outcome<std::size_t> SimulatedPedal::send_input_report(std::uint64_t connection, std::span<std::uint8_t>,
                                                       int timeout_ms) {
    {
        std::lock_guard lock(mutex_);
        if (!alive(connection)) return Outcome<std::size_t>::error(kReadGone);
    }
    // No input report is queued yet: the caller waits its time-out for nothing, as with an idle pedal.
    if (timeout_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return std::size_t{0};
}

Outcome<std::unique_ptr<HidContext>> SimulatedBackend::start() {
    return std::unique_ptr<HidContext>(std::make_unique<SimulatedContext>(pedal_));
}

}  // namespace vkt::pedal
