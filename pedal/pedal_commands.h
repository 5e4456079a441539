// The pedal commands beyond connecting: their argument types, the slot checks that come before the pedal
// is touched, and the command prologue.
#pragma once

#include "core/registry.h"

namespace vkt::pedal {

void register_pedal_commands(core::Registry& registry);

}  // namespace vkt::pedal
