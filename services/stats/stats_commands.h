// The usage statistics' commands: `stats_status`, `stats_set_consent`, `stats_set_pedal`,
// `stats_record_flash`.
#pragma once

#include "core/registry.h"

namespace vkt::services {

void register_stats_commands(core::Registry& registry);

}  // namespace vkt::services
