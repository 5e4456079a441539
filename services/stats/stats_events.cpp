/*
 * Builds the statistics events and keeps the event queue within its limits. parse_day and utc_day
 * convert between dates and the "YYYY-MM-DD" text each event carries. queue_event and
 * drop_outdated_events use parse_day to age events against a today given by the caller. The event
 * builders check their name fields against fixed lists before they produce JSON.
 */
#include "services/stats/stats_events.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/expected.h"
#include "core/text.h"

namespace vkt::services {
namespace {

// These lists are compared exactly, so a name in another case or spelling counts as unknown.
constexpr std::array<std::string_view, 4> kAppUpdateResults = {"installed", "downloadFailed",
                                                               "signatureRefused", "cancelled"};
constexpr std::array<std::string_view, 8> kFlashResults = {
    "ok", "timeout", "severalPedals", "noAccess", "updateModeDriver", "noPedal", "writeFailed", "failed"};
constexpr std::array<std::string_view, 6> kFlashSteps = {"drivers", "download", "detach",
                                                         "write",   "restart",  "verify"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view value) {
    return std::find(names.begin(), names.end(), value) != names.end();
}

// Accepts only ASCII digits. parse_day passes only fixed-length slices, so an empty text never
// reaches it.
std::optional<int> digits(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool outdated(const Json& event, std::chrono::sys_days today) {
    auto day = event.find("day");
    // An event without a text `day` counts as outdated, so malformed queued entries are dropped at
    // the next pass.
    if (day == event.end() || !day->is_string()) return true;
    auto date = parse_day(day->get_ref<const std::string&>());
    // A day that does not parse also counts as outdated. An event 30 days before today is kept and
    // one 31 days before is dropped. A day after today gives a negative age, so that event is
    // kept.
    return !date || today - *date >= std::chrono::days(kEventLifetimeDays);
}

}  // namespace

std::string utc_day(std::chrono::system_clock::time_point when) {
    // floor rather than truncation keeps time points before 1970 on the right day.
    std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(when)};
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

std::optional<std::chrono::sys_days> parse_day(std::string_view text) {
    // Only the exact ten-character form passes; a one-digit month or day, or any other separator,
    // is refused.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto year = digits(text.substr(0, 4));
    auto month = digits(text.substr(5, 2));
    auto day = digits(text.substr(8, 2));
    if (!year || !month || !day) return std::nullopt;
    std::chrono::year_month_day date{std::chrono::year(*year),
                                     std::chrono::month(static_cast<unsigned>(*month)),
                                     std::chrono::day(static_cast<unsigned>(*day))};
    // ok() rejects month 0 or 13 and a day outside its month, such as day 31 of month 4.
    if (!date.ok()) return std::nullopt;
    return std::chrono::sys_days(date);
}

void drop_outdated_events(std::vector<Json>& queue, std::chrono::sys_days today) {
    std::erase_if(queue, [today](const Json& event) { return outdated(event, today); });
}

void queue_event(std::vector<Json>& queue, Json event, std::chrono::sys_days today) {
    // Outdated events are dropped first, so they never push newer events out under the count
    // limit.
    drop_outdated_events(queue, today);
    queue.push_back(std::move(event));
    // Trims from the front, where the oldest events are. With 100 events queued, appending one
    // makes 101, and the first event is erased.
    if (queue.size() > kMostQueuedEvents)
        queue.erase(queue.begin(),
                    queue.begin() + static_cast<std::ptrdiff_t>(queue.size() - kMostQueuedEvents));
}

FlashRecord flash_record_from_json(const Json& value) {
    return FlashRecord{value.at("fromVersion").get<std::string>(),
                       value.at("toVersion").get<std::string>(),
                       value.at("imageSha256").get<std::string>(),
                       value.at("result").get<std::string>(),
                       value.at("step").get<std::string>(),
                       value.at("durationSeconds").get<std::uint64_t>(),
                       value.at("retried").get<bool>()};
}

core::Expected<Json> app_update_event(std::string_view day, const std::string& from_version,
                                      const std::string& to_version, const std::string& result) {
    // An unknown result refuses the whole event, and the caller gets the warning text in place of
    // JSON.
    if (!one_of(kAppUpdateResults, result))
        return std::unexpected(fmt::format("Usage statistics: unknown app update result {}", result));
    return Json{{"kind", "appUpdate"},
                {"day", day},
                {"fromVersion", from_version},
                {"toVersion", to_version},
                {"result", result}};
}

core::Expected<Json> flash_event(std::string_view day, const FlashRecord& record) {
    if (!one_of(kFlashSteps, record.step))
        return std::unexpected(fmt::format("Usage statistics: unknown flash step {}", record.step));
    // The hash is lower-cased so that one image reported in either case gives one value. An
    // unknown result is stored as "failed" rather than dropping the event, unlike an unknown step
    // above.
    return Json{{"kind", "firmwareFlash"},
                {"day", day},
                {"fromVersion", record.from_version},
                {"toVersion", record.to_version},
                {"imageSha256", core::ascii_lower(record.image_sha256)},
                {"result", one_of(kFlashResults, record.result) ? record.result : std::string("failed")},
                {"step", record.step},
                {"durationSeconds", record.duration_seconds},
                {"retried", record.retried}};
}

}  // namespace vkt::services
