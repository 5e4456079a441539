// Profiles: choosing the active curve slot, and reading and writing the profiles' names.
#pragma once

#include "core/registry.h"
#include "pedal/pedal_command.h"

namespace vkt::pedal {

void register_preset_commands(core::Registry& registry, const PedalAccess& pedal);

}  // namespace vkt::pedal
