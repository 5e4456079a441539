// Reading and writing a slot's three response curves, and reading the active curve slot.
#pragma once

#include "core/registry.h"

namespace vkt::pedal {

void register_curve_commands(core::Registry& registry);

}  // namespace vkt::pedal
