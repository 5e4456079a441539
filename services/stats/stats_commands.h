// The usage statistics' commands: `stats_status`, `stats_set_consent`, `stats_set_pedal`,
// `stats_record_flash`.
#pragma once

#include <memory>

#include "core/registry.h"
#include "services/stats/stats_state.h"

namespace vkt::services {

// `stats` is read at each call: it stays empty until the setup step fills it, and for good in a run without
// a server address.
void register_stats_commands(core::Registry& registry, const std::unique_ptr<StatsState>& stats);

}  // namespace vkt::services
