// The command that shows the interface where the maker's server is: `server_info`.
#pragma once

#include "core/registry.h"
#include "services/net/server.h"

namespace vkt::services {

void register_server_commands(core::Registry& registry, ServerState& server);

}  // namespace vkt::services
