// The command that shows the interface where the maker's server is: `server_info`.
#pragma once

#include "core/registry.h"

namespace vkt::services {

void register_server_commands(core::Registry& registry);

}  // namespace vkt::services
