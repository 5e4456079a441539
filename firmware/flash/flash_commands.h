// The command `flash_firmware`.
#pragma once

#include "core/registry.h"

namespace vkt::firmware {

void register_flash_commands(core::Registry& registry);

}  // namespace vkt::firmware
