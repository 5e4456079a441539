// Profiles: choosing the active curve slot, and reading and writing the profiles' names.
#pragma once

#include "core/registry.h"

namespace vkt::pedal {

void register_preset_commands(core::Registry& registry);

}  // namespace vkt::pedal
