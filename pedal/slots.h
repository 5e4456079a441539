// The checks a slot number passes before any slot report is built.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vkt::pedal {

// Calibration and curve slots: 1 to 10.
std::optional<std::string> slot_refusal(std::uint8_t slot);
// Preset name slots: 1 to 10.
std::optional<std::string> preset_slot_refusal(std::uint8_t slot);
// The active-curve choice: 0 (the built-in linear curve) to 10.
std::optional<std::string> curve_choice_refusal(std::uint8_t slot);

}  // namespace vkt::pedal
