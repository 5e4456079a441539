// Reading and writing a slot's calibration, and reading and choosing the active calibration slot.
#pragma once

#include "core/registry.h"
#include "pedal/pedal_command.h"

namespace vkt::pedal {

void register_calibration_commands(core::Registry& registry, const PedalAccess& pedal);

}  // namespace vkt::pedal
