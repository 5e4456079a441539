// The share commands: `shares_available`, `share_create`, `share_open`, `share_delete`.
#pragma once

#include "core/registry.h"

namespace vkt::services {

void register_shares_commands(core::Registry& registry);

}  // namespace vkt::services
