#include "pedal/simulated_inputs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vkt::pedal::simulated {
namespace {

// Different periods keep the three live bars from moving in step, so a swapped channel shows at a glance.
constexpr std::array<double, 3> kPressPeriodSeconds = {6.0, 4.0, 2.5};
constexpr std::array<double, 3> kPhase = {0.0, 1.3, 2.1};
// The ripple is far faster than a foot: a square wave that swings the full amplitude up and down, so that
// any second of readings spans exactly twice the amplitude (a still measurement's spread is then known).
constexpr double kNoiseHz = 23.0;

double seconds_of(std::chrono::steady_clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

double ripple(double seconds, std::size_t channel, double noise_counts) {
    const double wave =
        std::sin(2 * std::numbers::pi * kNoiseHz * seconds + 3.0 * static_cast<double>(channel));
    return wave < 0 ? -noise_counts : noise_counts;
}

std::uint32_t to_counts(double raw) {
    return static_cast<std::uint32_t>(std::clamp(std::lround(raw), 0L, 0xFFFFFFL));
}

double sweep_reading(double seconds, std::size_t channel) {
    const double press =
        0.5 - 0.5 * std::cos(2 * std::numbers::pi * seconds / kPressPeriodSeconds[channel] + kPhase[channel]);
    const double travel = 0.04 + 0.88 * press;
    return kRestReading[channel] + travel * kFullTravel[channel];
}

}  // namespace

RawReadings moving_readings(std::chrono::steady_clock::duration elapsed, double noise_counts) {
    const double seconds = seconds_of(elapsed);
    RawReadings readings{};
    for (std::size_t channel = 0; channel < 3; ++channel)
        readings[channel] =
            to_counts(sweep_reading(seconds, channel) + ripple(seconds, channel, noise_counts));
    return readings;
}

std::uint32_t travel_reading(std::size_t channel, double share) {
    return to_counts(kRestReading[channel] + std::clamp(share, 0.0, 1.0) * kFullTravel[channel]);
}

RawReadings readings_with_foot(const Foot& foot, std::chrono::steady_clock::duration elapsed) {
    const double seconds = seconds_of(elapsed);
    RawReadings readings{};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const ChannelFoot& held = foot.channels[channel];
        double raw = 0;
        switch (held.hold) {
            case ChannelFoot::Hold::Sweep:
                raw = sweep_reading(seconds, channel);
                break;
            case ChannelFoot::Hold::Raw:
                raw = held.value;
                break;
            case ChannelFoot::Hold::Travel:
                raw = travel_reading(channel, held.value);
                break;
        }
        readings[channel] = to_counts(raw + ripple(seconds, channel, foot.noise_counts));
    }
    return readings;
}

}  // namespace vkt::pedal::simulated
