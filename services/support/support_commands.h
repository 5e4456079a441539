// The support diagnostics commands: `support_status`, `support_system_log`, `support_send`, `support_delete`.
#pragma once

#include <memory>

#include "core/registry.h"
#include "services/net/server.h"
#include "services/stats/stats_state.h"

namespace vkt::services {

// `stats` is read at each call, for the installation id an upload carries under consent.
void register_support_commands(core::Registry& registry, ServerState& server,
                               const std::unique_ptr<StatsState>& stats);

}  // namespace vkt::services
