// Registers every pedal command: connecting, live values, calibration, curves, presets, brake and
// input response.
#pragma once

#include "core/registry.h"

namespace vkt::pedal {

void register_pedal_commands(core::Registry& registry);

}  // namespace vkt::pedal
