#include "pedal/simulated_inputs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vkt::pedal::simulated {
namespace {

// Different periods keep the three live bars from moving in step, so a swapped channel shows at a glance.
constexpr std::array<double, 3> kPressPeriodSeconds = {6.0, 4.0, 2.5};
constexpr std::array<double, 3> kPhase = {0.0, 1.3, 2.1};
// The ripple is far faster than a foot and small against the travel: it only keeps the last digits alive.
constexpr double kNoiseHz = 23.0;
constexpr double kNoiseCounts = 40.0;

}  // namespace

RawReadings moving_readings(std::chrono::steady_clock::duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    RawReadings readings{};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const double press = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * seconds / kPressPeriodSeconds[channel] +
                                                  kPhase[channel]);
        const double travel = 0.04 + 0.88 * press;
        const double noise = kNoiseCounts * std::sin(2 * std::numbers::pi * kNoiseHz * seconds + 3.0 * channel);
        const double raw = kRestReading[channel] + travel * kFullTravel[channel] + noise;
        readings[channel] = static_cast<std::uint32_t>(std::clamp(std::lround(raw), 0L, 0xFFFFFFL));
    }
    return readings;
}

}  // namespace vkt::pedal::simulated
