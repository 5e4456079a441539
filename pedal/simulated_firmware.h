// The simulated pedal's firmware: what it stores, the feature reports it answers and takes, and the output
// axes it computes from the raw readings. Written from the report layouts alone, apart from the
// configurator's own codecs, so that each can be checked against the other.
#pragma once

#include <array>
#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/version.h"
#include "pedal/simulated_inputs.h"

namespace vkt::pedal::simulated {

// What the firmware says about itself, fixed when it is built and flashed.
struct FirmwareIdentity {
    std::string version;          // major.minor.patch
    std::string min_app_version;  // major.minor of the oldest configurator it works with
    std::uint8_t signing_key_code = 0x10;
    std::string build_id;  // up to 8 ASCII bytes
    std::string serial_number;
};

// Room for the longest report the firmware answers, the input diagnostics.
inline constexpr std::size_t kLongestReport = 244;
using ReportBuffer = std::array<std::uint8_t, kLongestReport>;

// Output axes 1 to 3 (clutch, brake, throttle).
using Axes = std::array<std::uint16_t, 3>;

class SimulatedFirmware {
  public:
    explicit SimulatedFirmware(const FirmwareIdentity& identity);

    // Whether this firmware version answers a get of `id` at all.
    bool answers(std::uint8_t id) const;
    // Writes the answer to a get of `id` into `out` and answers its length; 0 when this firmware lacks the
    // report. `raw` and `uptime` are what the sensors read and how long the pedal has been powered.
    std::size_t answer(std::uint8_t id, const RawReadings& raw, std::chrono::milliseconds uptime,
                       ReportBuffer& out) const;
    // Stores a sent report; false when the firmware refuses it: a report it lacks or only answers, a length
    // other than the report's own, or a value it cannot use.
    bool take(std::span<const std::uint8_t> report);
    // The axes the pedal reports to games for these readings.
    Axes outputs(const RawReadings& raw) const;
    // A firmware update: the pedal now runs `version` with `build_id`. What the pedal stores (profiles,
    // brake settings, its unique id) stays, as the real bootloader leaves the settings area alone.
    void install(const std::string& version, const std::string& build_id);
    // Profile `slot` (1 to 10) as it leaves the factory: the sensors' own calibration, linear curves and no
    // name. A firmware that changes the layout of the settings area does this to the profiles it moved.
    void reset_profile(std::size_t slot);
    // The key the pedal's bootloader accepts images for, as its information report names it.
    std::uint8_t signing_key_code() const { return signing_key_code_; }

  private:
    struct Calibration {
        std::array<std::int32_t, 3> offset;
        std::array<std::int32_t, 3> scale;
    };
    using Curve = std::array<std::uint16_t, 17>;
    struct BrakeTable {
        std::uint8_t enabled = 0;
        std::uint8_t count = 0;
        std::int32_t start_counts = 0;
        std::uint32_t step_counts = 0;
        std::uint32_t table_id = 0;
        std::array<std::uint16_t, 65> foot_centi{};
    };
    struct InputResponse {
        std::uint8_t layout = 1;
        std::uint8_t preset = 1;  // Balanced
        std::uint8_t filter_order = 4;
        std::uint16_t filter_fs = 2;
        std::array<std::uint8_t, 3> average = {1, 1, 1};
    };

    bool foot_force_mode() const;
    std::int64_t table_foot_force(std::int64_t brake_raw) const;
    std::uint16_t foot_force_input(std::int64_t raw, std::int64_t offset, std::int64_t scale) const;

    core::Version version_;
    core::Version min_app_;
    std::uint8_t signing_key_code_;
    std::array<std::uint8_t, 8> build_id_{};
    std::array<std::uint8_t, 12> unique_id_{};

    std::array<Calibration, 10> calibrations_{};
    std::uint8_t active_calibration_ = 1;
    std::array<std::array<Curve, 3>, 10> curves_{};
    std::uint8_t active_curve_ = 0;
    std::array<std::array<std::uint8_t, 16>, 10> names_{};
    std::uint32_t brake_zero_ = 0;
    BrakeTable brake_table_;
    InputResponse input_response_;
    // Measured at power-up against the converters' own reference; only reported, never applied.
    std::array<std::int32_t, 3> reading_reference_ = {-1843, 2671, -412};
    std::uint8_t reading_reference_state_ = 2;
};

}  // namespace vkt::pedal::simulated
