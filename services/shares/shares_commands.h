// The share commands: `shares_available`, `share_create`, `share_open`, `share_delete`.
#pragma once

#include <memory>

#include "core/registry.h"
#include "services/net/server.h"
#include "services/stats/stats_state.h"

namespace vkt::services {

// `stats` is read at each call, for the installation id a share carries under consent.
void register_shares_commands(core::Registry& registry, ServerState& server,
                              const std::unique_ptr<StatsState>& stats);

}  // namespace vkt::services
