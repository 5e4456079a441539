/*
 * Range checks for slot numbers: each returns nothing for an acceptable slot and the refusal text
 * otherwise; all accept 1 to 10, and the curve choice also accepts 0.
 */
#include "pedal/slots.h"

#include <fmt/format.h>

namespace vkt::pedal {

std::optional<std::string> slot_refusal(std::uint8_t slot) {
    if (slot >= 1 && slot <= 10) return std::nullopt;
    return fmt::format("Invalid slot {} (expected 1-10)", slot);
}

std::optional<std::string> preset_slot_refusal(std::uint8_t slot) {
    if (slot >= 1 && slot <= 10) return std::nullopt;
    return "Invalid presetID";
}

// The argument is unsigned, so only the upper bound needs checking and 0 passes.
std::optional<std::string> curve_choice_refusal(std::uint8_t slot) {
    if (slot <= 10) return std::nullopt;
    return fmt::format("Invalid curve slot {} (expected 0-10)", slot);
}

}  // namespace vkt::pedal
