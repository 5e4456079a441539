// The pedal-wide settings newer firmware stores: input response, brake zero and brake linearization.
#pragma once

#include "core/registry.h"

namespace vkt::pedal {

void register_brake_and_response_commands(core::Registry& registry);

}  // namespace vkt::pedal
