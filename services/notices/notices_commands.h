// The command that fetches the maker's notices: `fetch_notices`.
#pragma once

#include "core/registry.h"
#include "services/net/server.h"

namespace vkt::services {

void register_notices_commands(core::Registry& registry, ServerState& server);

}  // namespace vkt::services
