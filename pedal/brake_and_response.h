// The pedal-wide settings newer firmware stores: input response, brake zero and brake linearization.
#pragma once

#include "core/registry.h"
#include "pedal/pedal_command.h"

namespace vkt::pedal {

void register_brake_and_response_commands(core::Registry& registry, const PedalAccess& pedal);

}  // namespace vkt::pedal
