// The firmware update's USB commands: `wait_for_pedal`, the USB access rule's and the USB drivers'.
#pragma once

#include "core/registry.h"

namespace vkt::firmware {

void register_update_mode_commands(core::Registry& registry);

}  // namespace vkt::firmware
