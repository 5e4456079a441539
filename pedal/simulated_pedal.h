// The built-in simulated pedal: a model of the pedal's firmware behind the same HidBackend interface as
// hidapi, for people without a pedal and for tests. Tests reach its fault switches.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pedal/hid_backend.h"

namespace vkt::pedal {

class SimulatedPedal {
public:
    struct Model {
        std::string firmware_version = "1.2.0";
        std::string min_app_version = "1.0";  // the oldest configurator its firmware information names
        std::string serial_number = "SIM-0001";
    };

    SimulatedPedal() : SimulatedPedal(Model{}) {}
    explicit SimulatedPedal(Model model);

    const Model& model() const { return model_; }
    HidDeviceInfo identity() const;

    // Fault switches.
    void unplug();
    void plug_in();
    bool plugged_in() const;
    // The next `count` feature-report sends are refused as a busy pedal refuses them.
    void refuse_next_sends(int count);
    // The next feature-report get fails with this library error.
    void fail_next_get(std::string error);
    // Every transfer takes this long, as a slow pedal or a long exchange would.
    void set_transfer_delay(std::chrono::milliseconds delay);

    // The firmware's side of the transfers. `connection` is the plug-in count when the handle was opened:
    // a handle opened before an unplug stays dead, as a hidraw handle does.
    Outcome<std::size_t> receive_feature_report(std::uint64_t connection, std::span<const std::uint8_t> report);
    Outcome<std::size_t> answer_feature_report(std::uint64_t connection, std::span<std::uint8_t> buffer);
    Outcome<std::size_t> send_input_report(std::uint64_t connection, std::span<std::uint8_t> buffer, int timeout_ms);
    std::uint64_t connection_count() const;

private:
    void wait_transfer_delay() const;
    bool alive(std::uint64_t connection) const;

    Model model_;
    mutable std::mutex mutex_;
    bool plugged_in_ = true;
    std::uint64_t plug_count_ = 1;
    int refused_sends_ = 0;
    std::optional<std::string> next_get_error_;
    std::chrono::milliseconds transfer_delay_{0};
    std::map<std::uint8_t, std::vector<std::uint8_t>> feature_reports_;
};

class SimulatedBackend : public HidBackend {
public:
    explicit SimulatedBackend(std::shared_ptr<SimulatedPedal> pedal) : pedal_(std::move(pedal)) {}
    Outcome<std::unique_ptr<HidContext>> start() override;
    SimulatedPedal& pedal() { return *pedal_; }

private:
    std::shared_ptr<SimulatedPedal> pedal_;
};

}  // namespace vkt::pedal
