// The usage statistics' sender against real loopback HTTPS servers: the install report and when it is due,
// the events and how each answer treats them, the deletion owed to the server, what is refused before any
// request, and the one sender behind the schedule (follow-up runs, the delayed run after a failed flash,
// consent turned off while a report is on its way).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/stats/stats_sender.h"
#include "services/stats/stats_state.h"
#include "stats_test_support.h"
#include "support/https_test_server.h"
#include "support/log_capture.h"

namespace vkt::services {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using vkt::testing::HttpsTestServer;
using vkt::testing::LogCapture;
using vkt::testing::StatsHarness;

// A server that answers each statistics path with the status the test sets and keeps the bodies it got.
class StatsServer {
  public:
    // Registers three routes before starting: POSTs for the install report and the events, and a
    // DELETE whose path must end in an id of hex digits and hyphens. The install handler calls
    // on_install first, so a test can act while the report is in flight.
    explicit StatsServer(HttpsTestServer::Scheme scheme = HttpsTestServer::Scheme::Https) : server_(scheme) {
        server_.routes().Post("/v1/stats/install",
                              [this](const httplib::Request& request, httplib::Response& response) {
                                  if (on_install) on_install();
                                  answer("install", request, response);
                              });
        server_.routes().Post("/v1/stats/events",
                              [this](const httplib::Request& request, httplib::Response& response) {
                                  answer("events", request, response);
                              });
        server_.routes().Delete(R"(/v1/stats/install/([0-9a-f-]+))",
                                [this](const httplib::Request& request, httplib::Response& response) {
                                    answer("delete", request, response);
                                });
        server_.start();
    }

    // The address handed to the harness; the stats paths the routes match all lie under this /v1
    // prefix.
    std::string base() const { return server_.url("/v1"); }
    HttpsTestServer& http() { return server_; }

    void set_status(const std::string& path, int status) {
        std::lock_guard lock(mutex_);
        statuses_[path] = status;
    }
    // Returns a copy taken under the lock, since the handlers append on the server's threads.
    std::vector<Json> bodies(const std::string& path) {
        std::lock_guard lock(mutex_);
        return bodies_[path];
    }
    // Waits up to 10 s for `count` requests to `path`.
    bool wait_for(const std::string& path, std::size_t count) {
        std::unique_lock lock(mutex_);
        // The predicate is checked under the mutex the handlers hold, so an arrival between the
        // check and the wait is not missed. Returns false after 10 s.
        return arrived_.wait_for(lock, 10s, [&] { return bodies_[path].size() >= count; });
    }

    // Runs on the server's thread outside the mutex, before the install request is answered; a
    // test may call into the StatsState from it.
    std::function<void()> on_install;

  private:
    // A request without a body, as the DELETE is, is stored as its path, so a test can compare the
    // URL. Any path without a status from set_status is answered 204.
    void answer(const std::string& path, const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        bodies_[path].push_back(request.body.empty() ? Json(request.path) : Json::parse(request.body));
        response.status = statuses_.count(path) ? statuses_[path] : 204;
        arrived_.notify_all();
    }

    HttpsTestServer server_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    // Keyed by "install", "events" and "delete", the names set_status, bodies and wait_for take.
    std::map<std::string, int> statuses_;
    std::map<std::string, std::vector<Json>> bodies_;
};

// A flash record with the given result; step "write" is a known step, so every such record is
// queued.
FlashRecord flash(const std::string& result) {
    return FlashRecord{"1.1.0", "1.2.0", "AB12", result, "write", 75, true};
}

// A harness whose user has said yes; the record already holds the "installed" event of an update.
void consent_on(StatsHarness& harness, const StatsServer& server, bool reported_just_now = false) {
    // The os-release text gives the "22.04" osVersion expected in the install report.
    harness.write_os_release("NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"22.04\"\n");
    // A consented record last run as 1.1.0, so load in the harness, which runs 1.2.3, queues one
    // "installed" event.
    harness.write_file(R"({"consent": true, "installId": "0b7c3a52-1f0e-4d6a-9c3b-2e8f5a7d9c10",
        "lastAppVersion": "1.1.0"})");
    harness.set_address(server.base());
    harness.stats().load();
    // With last_report set to now, the daily install report is not due, so a run sends events only
    // when asked to.
    if (reported_just_now)
        harness.stats().change_record([&](StatsRecord& record) {
            record.last_report = harness.now_seconds();
            return true;
        });
}

TEST(StatsSender, AnAcceptedInstallReportIsNotedAndTakesTheEventsAlong) {
    StatsServer server;
    StatsHarness harness;
    consent_on(harness, server);
    harness.stats().set_pedal(StatsPedal{"1.2.0", std::nullopt});

    // No last_report means the install report is due even with send_events false, and an accepted
    // report takes the queued events along.
    run_stats_sender(harness.stats(), false);

    ASSERT_EQ(server.bodies("install").size(), 1u);
    // The exact body text, members in order; pedals lists the pedal set above, its missing buildId
    // as null.
    EXPECT_EQ(
        server.bodies("install")[0].dump(),
        R"({"installId":"0b7c3a52-1f0e-4d6a-9c3b-2e8f5a7d9c10","appVersion":"1.2.3","os":"linux",)"
        R"("osVersion":"22.04","arch":"x86_64","pedals":[{"firmwareVersion":"1.2.0","buildId":null}]})");
    // Every request carries the running version in its User-Agent; only POSTs have a body and so a
    // JSON Content-Type.
    for (const auto& seen : server.http().seen()) {
        EXPECT_EQ(seen.header("User-Agent"), "VKT-Configurator/1.2.3");
        if (seen.method == "POST") {
            EXPECT_EQ(seen.header("Content-Type"), "application/json");
        }
    }
    ASSERT_EQ(server.bodies("events").size(), 1u);
    EXPECT_EQ(server.bodies("events")[0]["installId"], "0b7c3a52-1f0e-4d6a-9c3b-2e8f5a7d9c10");
    EXPECT_EQ(server.bodies("events")[0]["events"][0]["result"], "installed");
    auto record = harness.record();
    // Acceptance sets last_report to now and the accepted events leave the queue; the file holds
    // the same record as memory.
    EXPECT_EQ(record.last_report, harness.now_seconds());
    EXPECT_TRUE(record.queue.empty());
    EXPECT_EQ(read_stats_record(harness.file()), record);

    // Within a day nothing is due; a day later the report goes again, without a pedal now.
    harness.stats().set_pedal(std::nullopt);
    // 86399 s is one second short of a day, so the first run sends nothing; one more second makes
    // the report due.
    harness.advance(std::chrono::seconds(86399));
    run_stats_sender(harness.stats(), false);
    EXPECT_EQ(server.bodies("install").size(), 1u);
    harness.advance(1s);
    run_stats_sender(harness.stats(), false);
    ASSERT_EQ(server.bodies("install").size(), 2u);
    // With no pedal set, pedals is an empty array rather than missing.
    EXPECT_EQ(server.bodies("install")[1]["pedals"], Json::array());
    EXPECT_EQ(server.bodies("events").size(), 1u) << "an empty queue sends no events";
}

// Only the default 204 counts as accepted: a 200 is logged as a refusal, last_report stays unset
// and the queue keeps its event. The run stops there, so the events go nowhere even with
// send_events true.
TEST(StatsSender, AnInstallReportAnswered200IsNotAccepted) {
    LogCapture log;
    StatsServer server;
    server.set_status("install", 200);
    StatsHarness harness;
    consent_on(harness, server);

    run_stats_sender(harness.stats(), true);

    EXPECT_EQ(server.bodies("install").size(), 1u);
    EXPECT_EQ(server.bodies("events").size(), 0u) << "the run ends with the refused report";
    EXPECT_EQ(harness.record().last_report, std::nullopt);
    EXPECT_EQ(harness.record().queue.size(), 1u);
    EXPECT_THAT(log.text(),
                HasSubstr("[vkt_configurator_lib::stats][WARN] Usage statistics: sending the install "
                          "report: the server answered 200 OK"));
}

TEST(StatsSender, EventsAreDroppedOnlyWhenAcceptedOrRefusedForGood) {
    struct Case {
        int status;
        bool dropped;
        const char* warning;
    };
    // 204 accepts; 400 and 404 drop the events with a warning naming their count; 408, 429, 503
    // and 200 keep them for a later run.
    const Case cases[] = {
        {204, true, nullptr},
        {400, true, "sending update results: the server answered 400 Bad Request; dropping these 2 events"},
        {404, true, "sending update results: the server answered 404 Not Found; dropping these 2 events"},
        {408, false, "sending update results: the server answered 408 Request Timeout"},
        {429, false, "sending update results: the server answered 429 Too Many Requests"},
        {503, false, "sending update results: the server answered 503 Service Unavailable"},
        {200, false, "sending update results: the server answered 200 OK"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        StatsServer server;
        server.set_status("events", c.status);
        // A fresh server, harness and log for each status, so one case's queue or warnings cannot
        // leak into the next.
        StatsHarness harness;
        consent_on(harness, server, /*reported_just_now=*/true);
        harness.stats().record_flash(flash("ok"));
        // The "installed" event from load plus the recorded flash.
        ASSERT_EQ(harness.record().queue.size(), 2u);

        // The report was made just now and events were not asked for, so this run makes no
        // request.
        run_stats_sender(harness.stats(), false);
        EXPECT_EQ(server.bodies("events").size(), 0u) << "events wait for the daily report or a request";

        run_stats_sender(harness.stats(), true);
        ASSERT_EQ(server.bodies("events").size(), 1u) << c.status;
        EXPECT_EQ(server.bodies("events")[0]["events"].size(), 2u);
        EXPECT_EQ(harness.record().queue.size(), c.dropped ? 0u : 2u) << c.status;
        EXPECT_EQ(read_stats_record(harness.file()).queue.size(), c.dropped ? 0u : 2u) << c.status;
        if (c.warning) {
            EXPECT_THAT(log.text(), HasSubstr(std::string("Usage statistics: ") + c.warning)) << c.status;
        }
        // The install report was not due, so it is neither sent nor mentioned in any warning.
        EXPECT_THAT(log.text(), Not(HasSubstr("install report")));
    }
}

TEST(StatsSender, SendsAtMost50EventsAReportAndDropsOutdatedOnesFirst) {
    StatsServer server;
    StatsHarness harness;
    consent_on(harness, server, /*reported_just_now=*/true);
    for (int i = 0; i < 60; ++i) harness.stats().record_flash(flash("ok"));
    // 60 flashes plus the "installed" event from load make 61; one run sends the oldest 50 and
    // leaves 11.
    ASSERT_EQ(harness.record().queue.size(), 61u);

    run_stats_sender(harness.stats(), true);
    ASSERT_EQ(server.bodies("events").size(), 1u);
    EXPECT_EQ(server.bodies("events")[0]["events"].size(), 50u);
    EXPECT_EQ(server.bodies("events")[0]["events"][0]["result"], "installed") << "oldest first";
    EXPECT_EQ(harness.record().queue.size(), 11u);

    // After 31 days every remaining event is outdated. last_report is set to now so the report is
    // not due, and the run drops the 11 events without sending a request.
    harness.advance(std::chrono::hours(24 * 31));
    harness.stats().change_record([&](StatsRecord& record) {
        record.last_report = harness.now_seconds();
        return true;
    });
    run_stats_sender(harness.stats(), true);
    EXPECT_EQ(server.bodies("events").size(), 1u) << "every queued event was 31 days old";
    EXPECT_TRUE(harness.record().queue.empty());
}

TEST(StatsSender, APendingDeletionGoesFirstAndIsRetriedUntilAccepted) {
    LogCapture log;
    StatsServer server;
    server.set_status("delete", 503);
    StatsHarness harness;
    consent_on(harness, server);
    harness.stats().stop_reporting();  // the test runs the sender itself
    // Off then on moves the old id to pending_delete and makes a new one, so both a deletion and a
    // new install report are owed.
    harness.stats().set_consent(false);
    harness.stats().set_consent(true);

    // The deletion goes first; a 503 keeps it pending and ends the run before the new id's install
    // report.
    run_stats_sender(harness.stats(), true);
    ASSERT_EQ(server.bodies("delete").size(), 1u);
    // The DELETE has no body, so the stored entry is its path with the old id.
    EXPECT_EQ(server.bodies("delete")[0], "/v1/stats/install/0b7c3a52-1f0e-4d6a-9c3b-2e8f5a7d9c10");
    EXPECT_EQ(server.bodies("install").size(), 0u) << "the run ends with the failed deletion";
    EXPECT_EQ(harness.record().pending_delete, "0b7c3a52-1f0e-4d6a-9c3b-2e8f5a7d9c10");
    EXPECT_THAT(log.text(),
                HasSubstr("[WARN] Usage statistics: deleting this PC's statistics: the server answered "
                          "503 Service Unavailable; trying again at the next start"));

    // Once the server answers 204, pending_delete is cleared in memory and in the file, and the
    // same run sends the new id's install report even with send_events false.
    server.set_status("delete", 204);
    run_stats_sender(harness.stats(), false);
    EXPECT_EQ(server.bodies("delete").size(), 2u);
    EXPECT_EQ(harness.record().pending_delete, std::nullopt);
    EXPECT_EQ(read_stats_record(harness.file()).pending_delete, std::nullopt);
    EXPECT_THAT(log.text(), HasSubstr("[INFO] Usage statistics: the server deleted this PC's data"));
    ASSERT_EQ(server.bodies("install").size(), 1u) << "the new id's report follows";
    EXPECT_NE(server.bodies("install")[0]["installId"], "0b7c3a52-1f0e-4d6a-9c3b-2e8f5a7d9c10");
}

TEST(StatsSender, SendsNothingWithoutConsentOrToAnAddressThatFailsTheCheck) {
    LogCapture log;
    StatsServer server;
    StatsHarness harness;
    // Consent stays null here: the file is never written and load finds none.
    harness.set_address(server.base());
    harness.stats().load();
    harness.stats().stop_reporting();
    run_stats_sender(harness.stats(), true);  // not asked yet
    harness.stats().set_consent(false);
    run_stats_sender(harness.stats(), true);
    // Neither null consent nor consent turned off lets any request reach the server.
    EXPECT_TRUE(server.http().seen().empty());

    StatsHarness elsewhere;
    // A plain http address is refused before any request, with a warning naming the address.
    elsewhere.set_address("http://stats.example.com/configurator/v1");
    elsewhere.stats().load();
    elsewhere.stats().stop_reporting();
    elsewhere.stats().set_consent(true);
    run_stats_sender(elsewhere.stats(), true);
    EXPECT_THAT(log.text(), HasSubstr("[WARN] Usage statistics: not sending to "
                                      "http://stats.example.com/configurator/v1 (HTTPS only)"));
}

TEST(StatsSender, AnUnreachableServerKeepsEverything) {
    LogCapture log;
    StatsHarness harness;
    // A loopback port with no server, so the connection fails.
    harness.set_address("https://127.0.0.1:" + std::to_string(HttpsTestServer::closed_port()) + "/v1");
    harness.write_file(R"({"consent": true, "installId": "0b7c3a52-1f0e-4d6a-9c3b-2e8f5a7d9c10",
        "lastAppVersion": "1.1.0"})");
    harness.stats().load();
    // The failed connection leaves last_report unset and the queue whole, and logs the connection
    // warning.
    run_stats_sender(harness.stats(), true);
    EXPECT_EQ(harness.record().last_report, std::nullopt);
    EXPECT_EQ(harness.record().queue.size(), 1u);
    EXPECT_THAT(log.text(),
                HasSubstr("[WARN] Usage statistics: sending the install report: no connection to the "
                          "VKT server"));
}

TEST(StatsSender, ConsentTurnedOffDuringTheReportLeavesNoTraceOfIt) {
    StatsServer server;
    StatsHarness harness;
    consent_on(harness, server);
    // Turns consent off from the install handler, while the report is still waiting for its
    // answer.
    server.on_install = [&harness] { harness.stats().set_consent(false); };

    // Starts the sender through the state's own schedule; the consent change asks for a follow-up
    // run, which sends the deletion the test waits for.
    harness.stats().request_run(false);
    ASSERT_TRUE(server.wait_for("delete", 1)) << "the follow-up run deletes the id";
    harness.stats().stop_reporting();

    // Consent off leaves no last_report from the in-flight report, an empty queue and no events
    // sent, and the file matches memory.
    auto record = harness.record();
    EXPECT_EQ(record.consent, false);
    EXPECT_EQ(record.last_report, std::nullopt);
    EXPECT_TRUE(record.queue.empty());
    EXPECT_EQ(server.bodies("events").size(), 0u);
    EXPECT_EQ(read_stats_record(harness.file()), record);
}

TEST(StatsSender, AFailedFlashSendsItsEventAfterTheDelayAndASuccessfulOneWaits) {
    StatsServer server;
    StatsHarness harness;
    // Shortens the delay before a failed flash's run so the test need not wait long.
    harness.failed_flash_delay = 50ms;
    consent_on(harness, server, /*reported_just_now=*/true);

    // The "ok" flash is only queued; the "noPedal" flash asks for a delayed run, which sends all
    // three queued events, "installed" included, with no install report since one was just made.
    harness.stats().record_flash(flash("ok"));
    harness.stats().record_flash(flash("noPedal"));
    ASSERT_TRUE(server.wait_for("events", 1));
    harness.stats().stop_reporting();
    EXPECT_EQ(server.bodies("events")[0]["events"].size(), 3u);
    EXPECT_EQ(server.bodies("install").size(), 0u);
    EXPECT_TRUE(harness.record().queue.empty());
}

// The callback blocks until release, so both requests arrive while the first run is busy. They
// merge into exactly one more run, and its send_events is true because one of them asked for
// events.
TEST(StatsSchedule, ARequestDuringARunAsksForExactlyOneMoreRunWithItsEvents) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> runs;
    bool release = false;
    StatsSchedule schedule([&](bool send_events) {
        std::unique_lock lock(mutex);
        runs.push_back(send_events);
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    schedule.request_run(false);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return runs.size() == 1; }));
    }
    schedule.request_run(true);
    schedule.request_run(false);
    {
        std::unique_lock lock(mutex);
        release = true;
        changed.notify_all();
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return runs.size() == 2; }));
    }
    std::this_thread::sleep_for(100ms);  // room for a wrong third run
    schedule.stop();
    EXPECT_EQ(runs, (std::vector<bool>{false, true}));
}

// The loop's first run has send_events false. The hour-delayed run cannot fire within the test, so
// the later wait ends once the 5 ms delayed run has run with send_events true.
TEST(StatsSchedule, RunsTheLoopAndDelayedRunsAndStopsAtOnce) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> runs;
    StatsSchedule schedule([&](bool send_events) {
        std::lock_guard lock(mutex);
        runs.push_back(send_events);
        changed.notify_all();
    });
    schedule.start_loop(10ms, 20ms);
    schedule.request_run_after(std::chrono::hours(1), true);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return runs.size() >= 3; }));
        EXPECT_EQ(runs[0], false);
    }
    schedule.request_run_after(5ms, true);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(
            changed.wait_for(lock, 10s, [&] { return std::count(runs.begin(), runs.end(), true) == 1; }));
    }

    // An hour's wait ends with stop(), well before the hour.
    StatsSchedule idle([](bool) {});
    // stop must end the loop's hour-long wait at once; the check allows 5 s.
    idle.start_loop(std::chrono::hours(1), std::chrono::hours(1));
    auto began = std::chrono::steady_clock::now();
    idle.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
}

}  // namespace
}  // namespace vkt::services
