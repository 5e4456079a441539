// Reading and writing a slot's calibration, and reading and choosing the active calibration slot.
#pragma once

#include "core/registry.h"

namespace vkt::pedal {

void register_calibration_commands(core::Registry& registry);

}  // namespace vkt::pedal
