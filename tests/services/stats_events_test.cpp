// The usage statistics' events and queue rules on an injected date: the day each event carries, the 31-day
// age limit, the 100-event cap, and the values an event is normalised or dropped for. Also the form of the
// installation id.
#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/stats/stats_events.h"
#include "services/stats/stats_install_id.h"

namespace vkt::services {
namespace {

using namespace std::chrono;

// Day D, the injected "today" of the queue tests; events dated "2026-03-03" fall on it.
constexpr sys_days kDayD = sys_days(year(2026) / March / 3);

// An appUpdate event on the given day. Its fromVersion carries the number, so a test can tell
// which events survived a drop.
Json event_on(const std::string& day, int number = 0) {
    return Json{{"kind", "appUpdate"}, {"day", day}, {"fromVersion", std::to_string(number)}};
}

// A flash record with an upper-case hash and the given result and step, a duration of 42 and
// retried set.
FlashRecord flash(std::string result, std::string step) {
    return FlashRecord{"1.1.0", "1.2.0", "ABCDEF0123", std::move(result), std::move(step), 42, true};
}

// utc_day gives the calendar date even at 23:59 on the last day of a year. parse_day accepts only
// zero-padded YYYY-MM-DD text of a real date: a 29 February outside a leap year, month 13,
// one-digit fields, a two-digit year, slashes, a trailing space, a letter, empty text and a word
// all read as nullopt.
TEST(StatsDay, IsTheUtcDateAndReadsBackOnlyValidDates) {
    EXPECT_EQ(utc_day(sys_days(year(2026) / December / 31) + hours(23) + minutes(59)), "2026-12-31");
    EXPECT_EQ(utc_day(sys_days(year(2027) / January / 1)), "2027-01-01");
    EXPECT_EQ(parse_day("2024-02-29"), sys_days(year(2024) / February / 29));
    for (const char* text : {"2025-02-29", "2026-13-01", "2026-1-01", "2026-01-1", "26-01-01", "2026/01/01",
                             "2026-01-01 ", "2026-0a-01", "", "yesterday"})
        EXPECT_EQ(parse_day(text), std::nullopt) << text;
}

// At D+30 only the invalid 30 February and the event with no day go, leaving 3. At D+31 the day-D
// event goes too. The 2026-04-02 event equals or follows today in both calls and stays; the
// 2026-03-04 event is exactly 30 days old at D+31 and stays.
TEST(StatsQueue, DropsEventsOnTheir31stDayAndEventsWithoutAValidDay) {
    std::vector<Json> queue{event_on("2026-03-03", 1), event_on("2026-03-04", 2), event_on("2026-02-30", 3),
                            Json{{"kind", "appUpdate"}}, event_on("2026-04-02", 4)};
    drop_outdated_events(queue, kDayD + days(30));
    EXPECT_EQ(queue.size(), 3u) << "an event of day D lives until D+30";

    drop_outdated_events(queue, kDayD + days(31));
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0]["fromVersion"], "2");
    EXPECT_EQ(queue[1]["fromVersion"], "4");
}

// Queuing 101 events keeps the newest 100: event 1 is dropped, so the queue runs from 2 to 101.
TEST(StatsQueue, KeepsTheNewest100Events) {
    std::vector<Json> queue;
    for (int i = 1; i <= 101; ++i) queue_event(queue, event_on("2026-03-03", i), kDayD);
    ASSERT_EQ(queue.size(), kMostQueuedEvents);
    EXPECT_EQ(queue.front()["fromVersion"], "2");
    EXPECT_EQ(queue.back()["fromVersion"], "101");
}

// At D+31 the day-D event is outdated and goes before the new one is added; the 20 March event
// stays, giving 2.
TEST(StatsQueue, RecordingDropsOutdatedEventsFirst) {
    std::vector<Json> queue{event_on("2026-03-03", 1), event_on("2026-03-20", 2)};
    queue_event(queue, event_on("2026-04-03", 3), kDayD + days(31));
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0]["fromVersion"], "2");
}

// dump compares text, so the members must come in this exact order, with kind and day first. The
// hash is lower-cased, and a known result such as writeFailed is kept as it is.
TEST(StatsEvents, FlashEventKeepsItsMembersInOrderAndNormalisesResultAndHash) {
    auto event = flash_event("2026-03-03", flash("writeFailed", "write"));
    ASSERT_TRUE(event) << event.error();
    EXPECT_EQ(event->dump(), R"({"kind":"firmwareFlash","day":"2026-03-03","fromVersion":"1.1.0",)"
                             R"("toVersion":"1.2.0","imageSha256":"abcdef0123","result":"writeFailed",)"
                             R"("step":"write","durationSeconds":42,"retried":true})");

    struct Case {
        const char* result;
        const char* stored;
    };
    // ok and noAccess are stored as given; any other result, including the upper-case "OK" and an
    // empty result, is stored as "failed".
    for (auto [result, stored] : {Case{"ok", "ok"}, Case{"noAccess", "noAccess"}, Case{"crashed", "failed"},
                                  Case{"OK", "failed"}, Case{"", "failed"}}) {
        auto normalised = flash_event("2026-03-03", flash(result, "verify"));
        ASSERT_TRUE(normalised);
        EXPECT_EQ((*normalised)["result"], stored) << result;
    }
}

// Unlike an unknown result, an unknown flash step or an unknown app update result yields no event,
// and the error carries the warning text. Each of the four known update results gives the event
// with the members in order.
TEST(StatsEvents, UnknownFlashStepOrAppUpdateResultIsDroppedWithItsWarning) {
    auto unknown_step = flash_event("2026-03-03", flash("ok", "unplug"));
    ASSERT_FALSE(unknown_step);
    EXPECT_EQ(unknown_step.error(), "Usage statistics: unknown flash step unplug");

    auto unknown_result = app_update_event("2026-03-03", "1.1.0", "1.2.3", "rolledBack");
    ASSERT_FALSE(unknown_result);
    EXPECT_EQ(unknown_result.error(), "Usage statistics: unknown app update result rolledBack");

    for (const char* result : {"installed", "downloadFailed", "signatureRefused", "cancelled"}) {
        auto event = app_update_event("2026-03-03", "1.1.0", "1.2.3", result);
        ASSERT_TRUE(event) << result;
        EXPECT_EQ(event->dump(),
                  std::string(R"({"kind":"appUpdate","day":"2026-03-03","fromVersion":"1.1.0",)") +
                      R"("toVersion":"1.2.3","result":")" + result + R"("})");
    }
}

// Each of 64 ids must be lower-case hex in 8-4-4-4-12 groups, with 4 starting the third group and
// 8, 9, a or b starting the fourth; the set size checks that no id repeats.
TEST(StatsInstallId, IsARandomVersion4UuidInLowerCase) {
    const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        auto id = new_install_id();
        ASSERT_TRUE(id);
        EXPECT_TRUE(std::regex_match(*id, form)) << *id;
        seen.insert(*id);
    }
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace vkt::services
