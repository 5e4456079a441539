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

// The readings `elapsed` after power-up while the pedals are pressed and released slowly, each with its own
// rhythm, between a little past rest and most of the travel, with a few counts of converter noise.
RawReadings moving_readings(std::chrono::steady_clock::duration elapsed);

}  // namespace vkt::pedal::simulated
