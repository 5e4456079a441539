// The events the usage statistics queue until the server accepts them ("appUpdate", "firmwareFlash"), the
// day each carries, and the queue's limits: at most 100 events, none 31 or more days old, at most 50 a
// report. Pure functions of the queue and today's date, so that the limits are tested with any clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "core/json.h"

namespace vkt::services {

inline constexpr std::size_t kMostQueuedEvents = 100;
inline constexpr int kEventLifetimeDays = 31;
inline constexpr std::size_t kMostEventsPerReport = 50;

using StatsClock = std::function<std::chrono::system_clock::time_point()>;

// The UTC date of `when` as "YYYY-MM-DD".
std::string utc_day(std::chrono::system_clock::time_point when);
// The date a "YYYY-MM-DD" text names, or nothing when it is not a valid date in that form.
std::optional<std::chrono::sys_days> parse_day(std::string_view text);

// Drops the events whose `day` is not a valid date or lies 31 or more days before `today`.
void drop_outdated_events(std::vector<Json>& queue, std::chrono::sys_days today);
// Drops outdated events, appends `event`, then drops the oldest until at most 100 remain.
void queue_event(std::vector<Json>& queue, Json event, std::chrono::sys_days today);

// What the interface hands over after a firmware update run.
struct FlashRecord {
    std::string from_version;
    std::string to_version;
    std::string image_sha256;
    std::string result;
    std::string step;
    std::uint64_t duration_seconds = 0;
    bool retried = false;
};
// The record in an argument already checked to have every member with its type.
FlashRecord flash_record_from_json(const Json& value);

// The "appUpdate" event, or the warning that drops it (a result other than "installed", "downloadFailed",
// "signatureRefused" or "cancelled").
core::Expected<Json> app_update_event(std::string_view day, const std::string& from_version,
                                      const std::string& to_version, const std::string& result);
// The "firmwareFlash" event (an unknown result stored as "failed", the hash in lower case), or the warning
// that drops it (an unknown step).
core::Expected<Json> flash_event(std::string_view day, const FlashRecord& record);

}  // namespace vkt::services
