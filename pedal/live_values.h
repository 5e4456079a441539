// What the pedal measures now and what it is: live values, unique id, firmware information and the reading
// reference. These commands change nothing in the pedal.
#pragma once

#include "core/registry.h"
#include "pedal/pedal_command.h"

namespace vkt::pedal {

// One poll: the raw readings and the newest output axes (the hottest exchange of all).
core::CommandResult read_live_values(PedalLink& link);

void register_live_value_commands(core::Registry& registry, const PedalAccess& pedal);

}  // namespace vkt::pedal
