// The command `inspect_firmware_file`: present in the command set, but this build installs only firmware from
// the firmware list, so it refuses every file.
#pragma once

#include "core/registry.h"

namespace vkt::firmware {

void register_firmware_image_commands(core::Registry& registry);

}  // namespace vkt::firmware
