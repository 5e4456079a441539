// What the pedal measures now and what it is: live values, unique id, firmware information and the reading
// reference. These commands change nothing in the pedal.
#pragma once

#include "core/registry.h"

namespace vkt::pedal {

void register_live_value_commands(core::Registry& registry);

}  // namespace vkt::pedal
