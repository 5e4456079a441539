// The command `flash_firmware`.
#pragma once

#include "core/registry.h"
#include "firmware/flash/flash_runner.h"

namespace vkt::firmware {

// The flash works with `state`'s objects, which must outlive the registry.
void register_flash_commands(core::Registry& registry, const FlashContext& state);

}  // namespace vkt::firmware
