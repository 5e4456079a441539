// Reading and writing a slot's three response curves, and reading the active curve slot.
#pragma once

#include "core/registry.h"
#include "pedal/pedal_command.h"

namespace vkt::pedal {

void register_curve_commands(core::Registry& registry, const PedalAccess& pedal);

}  // namespace vkt::pedal
