// The usage statistics as they are kept on disk: the record of usage-statistics.json (the user's answer, the
// installation id, the last accepted report, the version seen at the last start, the unsent events and a
// deletion still owed to the server), and the pedal the install report names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/expected.h"
#include "core/json.h"

namespace vkt::services {

inline constexpr const char* kStatsFileName = "usage-statistics.json";

struct StatsRecord {
    std::optional<bool> consent;  // nothing: the user has not been asked yet
    std::optional<std::string> install_id;
    std::optional<std::int64_t> last_report;  // seconds since 1970-01-01 UTC
    std::optional<std::string> last_app_version;
    std::vector<Json> queue;  // events, oldest first
    std::optional<std::string> pending_delete;

    bool operator==(const StatsRecord&) const = default;
};

// The connected pedal, as the install report names it.
struct StatsPedal {
    std::string firmware_version;
    std::optional<std::string> build_id;

    bool operator==(const StatsPedal&) const = default;
};

// The record with its members in the file's order, null where empty.
Json stats_record_json(const StatsRecord& record);
// The record in `document`, or nothing when it is not one. A member left out reads as empty.
std::optional<StatsRecord> stats_record_from_json(const Json& document);

// The record in `file`; a missing, unreadable or malformed file gives the empty record.
StatsRecord read_stats_record(const std::filesystem::path& file);
// Writes the record as indented JSON through "<file>.tmp" and a rename. Nothing on success, else why not.
[[nodiscard]] core::Expected<void> write_stats_record(const std::filesystem::path& file,
                                                      const StatsRecord& record);

Json stats_pedal_json(const StatsPedal& pedal);
// The pedal in an argument already checked to be an object with text `firmwareVersion` and `buildId` text
// or null.
StatsPedal stats_pedal_from_json(const Json& value);

}  // namespace vkt::services
