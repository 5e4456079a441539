// One run of the usage statistics' sender: the deletion owed to the server, the daily install report and
// the queued events, in that order. Only status 204 counts as accepted. Failures are warnings in the log;
// what was not accepted waits for a later run. The record is never locked during a request: a request's
// result is applied after locking again and checking that it still fits (consent, id, queue front).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/json.h"

namespace vkt::services {

class StatsState;

inline constexpr std::int64_t kInstallReportInterval = 86400;  // seconds

// Runs on the schedule's thread; StatsSchedule makes sure that only one run is in flight.
void run_stats_sender(StatsState& stats, bool send_events);

// The install report's body.
Json install_report_json(const std::string& install_id, const std::string& app_version,
                         const std::string& os_version, const std::optional<Json>& pedal);

}  // namespace vkt::services
