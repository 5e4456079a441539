/*
 * Let callers hold a possibly null StatsState: with null there is no installation id and an update
 * result is dropped.
 */
#include "services/stats/usage_stats_hooks.h"

#include "services/stats/stats_state.h"

namespace vkt::services {

std::optional<std::string> consented_install_id(StatsState* stats) {
    return stats ? stats->consented_install_id() : std::nullopt;
}

void record_app_update_result(StatsState* stats, const std::string& from_version,
                              const std::string& to_version, const std::string& result) {
    if (stats) stats->record_app_update(from_version, to_version, result);
}

}  // namespace vkt::services
