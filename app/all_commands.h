// Registers every command of every subsystem into the one registry.
#pragma once

#include "core/registry.h"

namespace vkt::core {

void register_all_commands(Registry& registry);

}  // namespace vkt::core
