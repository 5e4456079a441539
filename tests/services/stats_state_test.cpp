// The usage statistics' record and its file: start-up (the "installed" event after an update), consent on and
// off, recording with and without consent, and a file that is corrupt, half-written or cannot be written.
#include <filesystem>
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/stats/stats_state.h"
#include "stats_test_support.h"
#include "support/log_capture.h"

namespace vkt::services {
namespace {

using ::testing::HasSubstr;
using vkt::testing::LogCapture;
using vkt::testing::StatsHarness;

// A consented record last run as 1.1.0 with an empty queue; the harness runs 1.2.3, so loading it
// counts as an update.
constexpr const char* kConsentedOn110 =
    R"({"consent": true, "installId": "0b7c3a52-1f0e-4d6a-9c3b-2e8f5a7d9c10",
    "lastReport": 1772000000, "lastAppVersion": "1.1.0", "queue": [], "pendingDelete": null})";

// With no file, load keeps the empty record apart from the running version and writes it out at
// once, indented by two spaces with every member present, nulls included.
TEST(StatsStartUp, AFirstStartRecordsNothingAndNotesTheVersion) {
    StatsHarness harness;
    harness.stats().load();
    StatsRecord expected;
    expected.last_app_version = "1.2.3";
    EXPECT_EQ(harness.record(), expected);
    EXPECT_EQ(harness.file_text(), R"({
  "consent": null,
  "installId": null,
  "lastReport": null,
  "lastAppVersion": "1.2.3",
  "queue": [],
  "pendingDelete": null
})");
}

// The update queues exactly one "installed" event from 1.1.0 to 1.2.3, dated by the harness's
// clock, and saves it at once.
TEST(StatsStartUp, AnUpdateWithConsentQueuesOneInstalledEvent) {
    StatsHarness harness;
    harness.write_file(kConsentedOn110);
    harness.stats().load();
    auto record = harness.record();
    ASSERT_EQ(record.queue.size(), 1u);
    EXPECT_EQ(record.queue[0].dump(), R"({"kind":"appUpdate","day":"2026-03-03","fromVersion":"1.1.0",)"
                                      R"("toVersion":"1.2.3","result":"installed"})");
    EXPECT_EQ(record.last_app_version, "1.2.3");
    EXPECT_EQ(read_stats_record(harness.file()), record) << "saved at once";

    // Reloading the saved file finds lastAppVersion already 1.2.3, so no second event is queued.
    StatsHarness restarted;
    restarted.write_file(harness.file_text());
    restarted.stats().load();
    EXPECT_EQ(restarted.record().queue.size(), 1u) << "the same version again records nothing";
}

// An update is recorded only when consent is true and an id is present: null consent, false
// consent and a missing id record nothing. The running version is noted in every case.
TEST(StatsStartUp, AnUpdateWithoutConsentOrIdRecordsNothing) {
    for (const char* file : {
             R"({"consent": null, "installId": null, "lastAppVersion": "1.1.0", "queue": []})",
             R"({"consent": false, "installId": null, "lastAppVersion": "1.1.0", "queue": []})",
             R"({"consent": true, "installId": null, "lastAppVersion": "1.1.0", "queue": []})",
         }) {
        StatsHarness harness;
        harness.write_file(file);
        harness.stats().load();
        EXPECT_TRUE(harness.record().queue.empty()) << file;
        EXPECT_EQ(harness.record().last_app_version, "1.2.3");
    }
}

// Truncated JSON, a non-object, wrongly typed members (a string consent, a fractional lastReport,
// a queue that is an object or holds a number) and bytes that are not UTF-8 all read as the empty
// record.
TEST(StatsFile, ACorruptFileReadsAsTheEmptyRecordAndIsRewrittenWhole) {
    for (const char* corrupt : {
             "{\"consent\": true, \"installId\": \"0b7c3a52",  // cut off
             "[]",
             R"({"consent": "yes"})",
             R"({"consent": true, "lastReport": 1.5})",
             R"({"consent": true, "queue": {"kind": "appUpdate"}})",
             R"({"consent": true, "queue": [3]})",
             "\xff\xfe garbage",
         }) {
        StatsHarness harness;
        harness.write_file(corrupt);
        harness.stats().load();
        StatsRecord expected;
        expected.last_app_version = "1.2.3";
        EXPECT_EQ(harness.record(), expected) << corrupt;
        // The rewritten file parses back to the same empty record, so the whole file was replaced
        // and none of the corrupt text survives.
        EXPECT_EQ(stats_record_from_json(Json::parse(harness.file_text())), expected) << corrupt;
    }
}

TEST(StatsFile, ALeftoverTemporaryFileNeverHidesOrLosesThePreviousFile) {
    StatsHarness harness;
    harness.write_file(kConsentedOn110);
    // What a crash between writing the temporary file and renaming it leaves behind.
    std::ofstream(harness.file().string() + ".tmp") << R"({"consent": false, "queue": [)";
    // load reads the real file and ignores the leftover .tmp. Saving the new version rewrites .tmp
    // and renames it over the file, so no .tmp remains.
    harness.stats().load();
    EXPECT_EQ(harness.record().consent, true);
    EXPECT_EQ(harness.record().install_id, "0b7c3a52-1f0e-4d6a-9c3b-2e8f5a7d9c10");
    EXPECT_FALSE(std::filesystem::exists(harness.file().string() + ".tmp")) << "replaced, then renamed";
}

TEST(StatsFile, AFailedSaveKeepsThePreviousFileAndTheRecordInMemory) {
    LogCapture log;
    StatsHarness harness;
    harness.write_file(kConsentedOn110);
    // A folder in the temporary file's place: the write fails before anything is renamed.
    std::filesystem::create_directories(harness.file().string() + ".tmp/blocked");
    harness.stats().load();
    // Memory holds the new version while the file keeps the old record, and the failure is logged
    // as a warning.
    EXPECT_EQ(harness.record().last_app_version, "1.2.3");
    EXPECT_EQ(harness.file_text().find("1.2.3"), std::string::npos);
    EXPECT_EQ(read_stats_record(harness.file()).consent, true);
    EXPECT_THAT(log.text(),
                HasSubstr("[vkt_configurator_lib::stats][WARN] Couldn't store the usage statistics "
                          "state: could not write"));
}

TEST(StatsConsent, OffMovesTheIdToAPendingDeletionAndOnMakesANewOne) {
    LogCapture log;
    StatsHarness harness;
    harness.write_file(kConsentedOn110);
    auto& stats = harness.stats();
    stats.load();
    ASSERT_EQ(stats.record().value().queue.size(), 1u);
    EXPECT_EQ(stats.consented_install_id(), "0b7c3a52-1f0e-4d6a-9c3b-2e8f5a7d9c10");

    // Off clears the id, last_report and queue and moves the id to pending_delete;
    // consented_install_id then has no value, and the file matches.
    EXPECT_TRUE(stats.set_consent(false).has_value());
    auto off = harness.record();
    EXPECT_EQ(off.consent, false);
    EXPECT_EQ(off.install_id, std::nullopt);
    EXPECT_EQ(off.last_report, std::nullopt);
    EXPECT_TRUE(off.queue.empty());
    EXPECT_EQ(off.pending_delete, "0b7c3a52-1f0e-4d6a-9c3b-2e8f5a7d9c10");
    EXPECT_EQ(stats.consented_install_id(), std::nullopt);
    EXPECT_EQ(read_stats_record(harness.file()), off);

    // On makes a new id and leaves the old one pending, so the deletion is still owed.
    EXPECT_TRUE(stats.set_consent(true).has_value());
    auto on = harness.record();
    EXPECT_EQ(on.consent, true);
    ASSERT_TRUE(on.install_id);
    EXPECT_NE(on.install_id, off.pending_delete);
    EXPECT_EQ(on.pending_delete, off.pending_delete) << "the old id is still to be deleted";
    EXPECT_EQ(stats.consented_install_id(), on.install_id);

    // Only one id is ever pending: turning off again puts the newer id in pending_delete in place
    // of the older one.
    stats.set_consent(false);
    EXPECT_EQ(harness.record().pending_delete, on.install_id) << "the newer id replaces the older one";
    EXPECT_THAT(log.text(), HasSubstr("[vkt_configurator_lib::stats][INFO] Usage statistics turned off"));
    EXPECT_THAT(log.text(), HasSubstr("[vkt_configurator_lib::stats][INFO] Usage statistics turned on"));
}

// Flash and update records are kept only while consent is true; with null or false consent both
// are discarded.
TEST(StatsRecording, NothingIsStoredWithoutConsent) {
    StatsHarness harness;
    auto& stats = harness.stats();
    stats.load();
    FlashRecord flash{"1.1.0", "1.2.0", "ab", "ok", "verify", 30, false};
    stats.record_flash(flash);
    stats.record_app_update("1.2.3", "1.3.0", "installed");
    EXPECT_TRUE(harness.record().queue.empty()) << "consent not asked yet";

    stats.set_consent(false);
    stats.record_flash(flash);
    EXPECT_TRUE(harness.record().queue.empty()) << "consent off";

    stats.set_consent(true);
    // With consent on, both records are queued in call order and saved to the file.
    stats.record_flash(flash);
    stats.record_app_update("1.2.3", "1.3.0", "cancelled");
    auto queue = harness.record().queue;
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0]["kind"], "firmwareFlash");
    EXPECT_EQ(queue[1]["result"], "cancelled");
    EXPECT_EQ(read_stats_record(harness.file()).queue, queue);
}

// Even with consent, an unknown flash step or update result drops the record and logs the warning
// the event builder returned.
TEST(StatsRecording, InvalidRecordsAreDroppedWithTheirWarning) {
    LogCapture log;
    StatsHarness harness;
    auto& stats = harness.stats();
    stats.load();
    stats.set_consent(true);
    stats.record_flash(FlashRecord{"1.1.0", "1.2.0", "ab", "ok", "reboot", 30, false});
    stats.record_app_update("1.2.3", "1.3.0", "maybe");
    EXPECT_TRUE(harness.record().queue.empty());
    EXPECT_THAT(log.text(), HasSubstr("[WARN] Usage statistics: unknown flash step reboot"));
    EXPECT_THAT(log.text(), HasSubstr("[WARN] Usage statistics: unknown app update result maybe"));
}

}  // namespace
}  // namespace vkt::services
