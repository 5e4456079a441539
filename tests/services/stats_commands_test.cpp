// The usage statistics' commands as the interface calls them: without statistics (no server address) and
// with them, and the argument rules of the pedal and flash records.
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/stats/stats_state.h"
#include "support/app_fixture.h"
#include "support/temp_dir.h"

namespace vkt::services {
namespace {

using ::testing::StartsWith;
using vkt::testing::AppFixture;
using vkt::testing::TempDir;

// A complete, valid flash record as the commands take it. The upper-case hash lets the consent
// test check that the hash is stored lower-cased, and the shape test erases or changes one member
// of a copy.
Json flash_record() {
    return Json{{"fromVersion", "0.0.0"}, {"toVersion", "1.2.0"}, {"imageSha256", "AB"},
                {"result", "timeout"},    {"step", "detach"},     {"durationSeconds", 12},
                {"retried", false}};
}

// With no StatsState in the app state, stats_status reports unavailable with a null consent and
// setting consent is refused with its own message. The pedal and flash commands still succeed and
// have nothing to change.
TEST(StatsCommands, WithoutAServerThereAreNoStatistics) {
    AppFixture fixture;
    ASSERT_EQ(fixture.app().state().stats, nullptr);
    EXPECT_EQ(fixture.call("stats_status").value(), (Json{{"available", false}, {"consent", nullptr}}));
    auto refused = fixture.call("stats_set_consent", {{"on", true}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error_text(), "This build sends no usage statistics");
    EXPECT_TRUE(fixture.call("stats_set_pedal", {{"pedal", nullptr}}).ok());
    EXPECT_TRUE(fixture.call("stats_record_flash", {{"record", flash_record()}}).ok());
}

TEST(StatsCommands, ConsentPedalAndFlashReachTheState) {
    TempDir folder;
    AppFixture fixture;
    StatsSettings settings;
    settings.file = folder.path() / kStatsFileName;
    settings.running_version = "1.2.3";
    // Installs a StatsState into the fixture's app state and keeps a reference, so the test can
    // read what the commands change. The file lies in a fresh temporary folder, so load starts
    // from no file and consent is null.
    auto& stats = *(fixture.app().state().stats = std::make_unique<StatsState>(std::move(settings)));
    stats.load();

    EXPECT_EQ(fixture.call("stats_status").value(), (Json{{"available", true}, {"consent", nullptr}}));
    EXPECT_TRUE(fixture.call("stats_record_flash", {{"record", flash_record()}}).ok());
    // Consent is still null, so the command succeeds but the record is discarded.
    EXPECT_TRUE(stats.record()->queue.empty()) << "nothing before consent";

    EXPECT_EQ(fixture.call("stats_set_consent", {{"on", true}}).value(), nullptr);
    EXPECT_EQ(fixture.call("stats_status").value(), (Json{{"available", true}, {"consent", true}}));
    EXPECT_TRUE(fixture.call("stats_record_flash", {{"record", flash_record()}}).ok());
    ASSERT_EQ(stats.record()->queue.size(), 1u);
    // Once consent is on, the same record is queued, with its hash "AB" stored as "ab".
    EXPECT_EQ(stats.record()->queue[0]["imageSha256"], "ab");

    EXPECT_TRUE(
        fixture.call("stats_set_pedal", {{"pedal", {{"firmwareVersion", "1.2.0"}, {"buildId", nullptr}}}})
            .ok());
    // A JSON null buildId becomes an empty optional in the StatsPedal.
    EXPECT_EQ(stats.pedal(), (StatsPedal{"1.2.0", std::nullopt}));
    EXPECT_TRUE(fixture.call("stats_set_pedal", {{"pedal", nullptr}}).ok());
    EXPECT_EQ(stats.pedal(), std::nullopt);

    // Left out, the pedal reads as none, as null does.
    ASSERT_TRUE(
        fixture.call("stats_set_pedal", {{"pedal", {{"firmwareVersion", "1.2.0"}, {"buildId", "b4"}}}}).ok());
    EXPECT_TRUE(fixture.call("stats_set_pedal", Json::object()).ok());
    EXPECT_EQ(stats.pedal(), std::nullopt);
}

// Each argument set breaks one rule: a missing step, a negative duration, a numeric firmware
// version, or a pedal given as a string. The fixture has no stats state, and valid arguments
// succeed without one, so these refusals come from the argument check alone.
TEST(StatsCommands, RecordsOfTheWrongShapeAreRefusedBeforeAnythingRuns) {
    AppFixture fixture;
    auto without_step = flash_record();
    without_step.erase("step");
    auto negative = flash_record();
    negative["durationSeconds"] = -1;
    for (const auto& [command, args] : std::initializer_list<std::pair<const char*, Json>>{
             {"stats_record_flash", {{"record", without_step}}},
             {"stats_record_flash", {{"record", negative}}},
             {"stats_set_pedal", {{"pedal", {{"firmwareVersion", 120}, {"buildId", nullptr}}}}},
             {"stats_set_pedal", {{"pedal", "1.2.0"}}},
         }) {
        auto refused = fixture.call(command, args);
        ASSERT_FALSE(refused.ok()) << args.dump();
        EXPECT_THAT(refused.error_text(), StartsWith(std::string("invalid args")));
    }
}

}  // namespace
}  // namespace vkt::services
