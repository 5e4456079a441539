// The simulated pedal's sensors: what the three channels' converters read while someone works the pedals.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

namespace vkt::pedal::simulated {

// Raw 24-bit counts of channels 1 to 3 (clutch, brake, throttle).
using RawReadings = std::array<std::uint32_t, 3>;

// The sensors of the pedal set the simulator models: the raw reading with the pedal at rest and the counts
// its full travel adds. The hall sensors of clutch and throttle sit low in the converter's range; the brake's
// load cell rests near the middle of it and spans less. The factory calibration is taken from these.
inline constexpr std::array<std::int32_t, 3> kRestReading = {1'200'000, 8'400'000, 1'150'000};
inline constexpr std::array<std::int32_t, 3> kFullTravel = {6'000'000, 2'000'000, 6'100'000};

// A few counts of converter ripple: enough to keep the last digits alive.
inline constexpr double kConverterNoiseCounts = 40.0;

// The readings `elapsed` after power-up while the pedals are pressed and released slowly, each with its own
// rhythm, between a little past rest and most of the travel, with a ripple of `noise_counts` up and down.
RawReadings moving_readings(std::chrono::steady_clock::duration elapsed,
                            double noise_counts = kConverterNoiseCounts);

// A foot on the simulated pedals, for demonstrations and tests: each channel sweeps by itself, or is held at
// a raw reading or at a share of its travel (0 at rest, 1 fully pressed), with a ripple of `noise_counts`
// (up and down) on every channel.
struct ChannelFoot {
    enum class Hold { Sweep, Raw, Travel };
    Hold hold = Hold::Sweep;
    double value = 0;  // the raw reading (Raw) or the share of travel (Travel)

    bool operator==(const ChannelFoot&) const = default;
};

struct Foot {
    std::array<ChannelFoot, 3> channels{};
    double noise_counts = kConverterNoiseCounts;

    bool operator==(const Foot&) const = default;
};

// The raw reading of a channel held at `share` of its travel, before the ripple.
std::uint32_t travel_reading(std::size_t channel, double share);

RawReadings readings_with_foot(const Foot& foot, std::chrono::steady_clock::duration elapsed);

}  // namespace vkt::pedal::simulated
