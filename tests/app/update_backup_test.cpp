// The copy of the profiles kept across a firmware update: a simulated update that resets two profiles is
// found by the comparison, and the restore puts them back, read back equal; the comparison's rules in a
// table.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/profiles/pedal_backup.h"
#include "app/profiles/pedal_session.h"
#include "app/profiles/update_backup.h"
#include "support/app_fixture.h"

namespace vkt::profiles {
namespace {

using namespace std::chrono_literals;

// The vendor and product ids that every connect_device call in these tests passes.
const Json kPedalIds = {{"vid", 1155}, {"pid", 42357}};

// Gives every channel two calibration values that grow with the seed and a curve of 17 points
// equal to point * 4096 / (1 + seed % 3), capped at 65535. Seed 2 on channel 0 gives calibration
// {200000, 3000002} and a last point of 65536 / 3 = 21845; with seed 3 the divisor is 1 and the
// last point is capped at 65535.
ProfileData distinct_profile(std::uint16_t seed) {
    ProfileData profile;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        profile.calibration[channel] = {static_cast<std::int32_t>(100'000 * (seed + channel)),
                                        static_cast<std::int32_t>(3'000'000 + seed)};
        for (std::size_t point = 0; point < 17; ++point)
            profile.curves[channel][point] =
                static_cast<std::uint16_t>(std::min<std::size_t>(65535, point * 4096 / (1 + (seed % 3))));
    }
    return profile;
}

class UpdateBackup : public ::testing::Test {
  protected:
    void SetUp() override {
        // Removes the folder of kept backups, so each test starts without one.
        std::filesystem::remove_all(kept_backup_path(std::nullopt).parent_path());
        ASSERT_TRUE(fixture_.call("connect_device", kPedalIds).ok());
    }
    // The simulated bootloader installs 1.3.0 and the pedal is opened again, as the interface does after
    // `wait_for_pedal`.
    void update_firmware() {
        fixture_.pedal().enter_update_mode();
        // The restart takes no delay and installs 1.3.0; the pedal must be back on USB before it
        // is connected again.
        fixture_.pedal().restart_after(0ms, pedal::SimulatedPedal::Installed{"1.3.0", "upd13000"});
        ASSERT_TRUE(fixture_.pedal().on_usb());
        ASSERT_TRUE(fixture_.call("connect_device", kPedalIds).ok());
    }

    testing::AppFixture fixture_;
    // Reads and writes the pedal directly through the app's registry. It is declared after
    // fixture_ so that the app exists when this member is made.
    PedalSession session_{registry_access(fixture_.app().registry())};
};

TEST_F(UpdateBackup, AnUpdateThatResetsTwoProfilesIsFoundAndTheRestorePutsThemBack) {
    for (int slot : {2, 3, 7}) {
        ASSERT_TRUE(session_.write_profile(slot, distinct_profile(static_cast<std::uint16_t>(slot)), false));
        ASSERT_TRUE(session_.write_name(slot, fmt::format("Track {}", slot)));
    }
    // The coming update will reset slots 2 and 3 only; slot 7 keeps its profile.
    fixture_.pedal().reset_profiles_at_update({2, 3});

    auto kept = fixture_.call("backup_profiles_for_update");
    ASSERT_TRUE(kept.ok()) << kept.error_text();
    EXPECT_EQ(kept.value()["kept"], true);
    // The backup records the firmware that was running when it was made, before the update to
    // 1.3.0.
    EXPECT_EQ(kept.value()["firmware"], "1.2.0");
    auto uid = session_.pedal_uid();
    ASSERT_TRUE(uid);
    auto path = kept_backup_path(uid);
    EXPECT_EQ(kept.value()["file"], path.string());
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u) << "the calibrations are the owner's alone";

    update_firmware();
    // The empty name shows that the update did reset slot 2.
    EXPECT_EQ(*session_.read_name(2), "");
    auto compared = fixture_.call("compare_profiles_with_backup");
    ASSERT_TRUE(compared.ok()) << compared.error_text();
    EXPECT_EQ(compared.value()["firmware"], "1.2.0");
    // Only the reset slots are listed, each with its name taken from the backup; slot 7 is
    // unchanged and not listed.
    EXPECT_EQ(compared.value()["profiles"],
              Json::parse(R"([{"slot": 2, "name": "Track 2"}, {"slot": 3, "name": "Track 3"}])"));
    EXPECT_EQ(compared.value()["settings"], Json::array());

    auto restored =
        fixture_.call("restore_profiles_from_backup", {{"profiles", {2, 3}}, {"settings", false}});
    ASSERT_TRUE(restored.ok()) << restored.error_text();
    EXPECT_EQ(restored.value()["profiles"], Json::parse("[2, 3]"));
    // Slots 2 and 3 read back equal after the restore, and slot 7 is still equal as well.
    for (int slot : {2, 3, 7}) {
        EXPECT_EQ(*session_.read_profile(slot), distinct_profile(static_cast<std::uint16_t>(slot)));
        EXPECT_EQ(*session_.read_name(slot), fmt::format("Track {}", slot));
    }
    EXPECT_EQ(fixture_.call("compare_profiles_with_backup").value()["profiles"], Json::array());
}

TEST_F(UpdateBackup, TheCopyIsNeverAppliedByItselfAndTheNewestOneIsKept) {
    // With no backup kept, the comparison answers with a null backup and a restore fails.
    EXPECT_EQ(fixture_.call("compare_profiles_with_backup").value(), Json::parse(R"({"backup": null})"));
    EXPECT_FALSE(
        fixture_.call("restore_profiles_from_backup", {{"profiles", {2}}, {"settings", false}}).ok());

    ASSERT_TRUE(fixture_.call("backup_profiles_for_update").ok());
    ASSERT_TRUE(session_.write_name(4, "Drift"));
    // The second backup, made after renaming slot 4, replaces the first one.
    ASSERT_TRUE(fixture_.call("backup_profiles_for_update").ok());
    auto kept = kept_backup(session_.pedal_uid());
    ASSERT_TRUE(kept);
    ASSERT_TRUE(*kept);
    // Index 3 holds slot 4, because the slots are kept in order from slot 1.
    EXPECT_EQ((*kept)->slots[3].name, "Drift");
    // Exactly one file is left in the folder of kept backups.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kept_backup_path(std::nullopt).parent_path()),
                            std::filesystem::directory_iterator{}),
              1);

    // Reset without being asked to restore: the pedal keeps what the update left.
    fixture_.pedal().reset_profiles_at_update({4});
    update_firmware();
    EXPECT_EQ(*session_.read_name(4), "");
    // Slot 11 is refused, and the reset slot 4 is still empty afterwards, so the update's reset
    // stayed in place.
    EXPECT_EQ(
        fixture_.call("restore_profiles_from_backup", {{"profiles", {11}}, {"settings", false}}).error_text(),
        "11 is not a profile from 1 to 10");
    EXPECT_EQ(*session_.read_name(4), "");
}

TEST_F(UpdateBackup, PedalWideSettingsThatChangedAreRestoredWithTheActiveProfile) {
    // The brake zero and the active profile are changed after the backup, so both differ from it
    // when compared.
    ASSERT_TRUE(fixture_.call("write_brake_zero", {{"zeroRaw", 123456}}).ok());
    ASSERT_TRUE(session_.activate(5));
    ASSERT_TRUE(fixture_.call("backup_profiles_for_update").ok());
    ASSERT_TRUE(fixture_.call("write_brake_zero", {{"zeroRaw", 0}}).ok());
    ASSERT_TRUE(session_.activate(1));

    auto compared = fixture_.call("compare_profiles_with_backup");
    // Settings are listed in a fixed order, brake zero before the active profile, not in the order
    // they were changed.
    EXPECT_EQ(compared.value()["settings"], Json::parse(R"(["brakeZero", "activeProfile"])"));
    auto restored =
        fixture_.call("restore_profiles_from_backup", {{"profiles", Json::array()}, {"settings", true}});
    ASSERT_TRUE(restored.ok()) << restored.error_text();
    EXPECT_EQ(fixture_.call("read_brake_zero").value(), 123456);
    EXPECT_EQ(*session_.active_profile(), 5);
}

struct DifferenceCase {
    const char* what;
    // Changes a copy of the backup so that it stands for the pedal after the update; profiles and
    // settings are the differences expected.
    void (*change)(PedalBackup& now);
    std::vector<int> profiles;
    std::vector<std::string> settings;
};

// Slots 1 to 10 named "P1" to "P10" with distinct profiles, plus a brake zero, a linearization
// table and an input response; the active profile is left at its default.
PedalBackup ten_profiles() {
    PedalBackup backup;
    for (int slot = 1; slot <= 10; ++slot)
        backup.slots.push_back(
            {slot, fmt::format("P{}", slot), distinct_profile(static_cast<std::uint16_t>(slot))});
    backup.brake_zero = 1000;
    backup.brake_linearization = Json::parse(R"({"enabled": true, "points": [1, 2]})");
    backup.input_response = Json::parse(R"({"preset": 1})");
    return backup;
}

TEST(BackupDifferences, NameTheProfilesAndSettingsTheFirmwareChanged) {
    const DifferenceCase cases[] = {
        {"nothing", [](PedalBackup&) {}, {}, {}},
        {"a name", [](PedalBackup& now) { now.slots[1].name = ""; }, {2}, {}},
        {"a curve point", [](PedalBackup& now) { now.slots[9].profile.curves[2][16] ^= 1; }, {10}, {}},
        {"a calibration", [](PedalBackup& now) { now.slots[0].profile.calibration[1].scale += 1; }, {1}, {}},
        {"the brake zero", [](PedalBackup& now) { now.brake_zero = 0; }, {}, {"brakeZero"}},
        {"keys in another order",
         [](PedalBackup& now) {
             // The same keys and values in another order are no difference, because the JSON
             // values compare equal.
             now.brake_linearization = Json::parse(R"({"points": [1, 2], "enabled": true})");
         },
         {},
         {}},
        {"a setting the new firmware lacks", [](PedalBackup& now) { now.input_response.reset(); }, {}, {}},
        {"the active profile and a table",
         [](PedalBackup& now) {
             // Setting the active profile and changing the table gives both "brakeLinearization"
             // and "activeProfile", in that fixed order.
             now.active_profile = 4;
             now.brake_linearization = Json::parse(R"({"enabled": false, "points": []})");
         },
         {},
         {"brakeLinearization", "activeProfile"}},
    };
    for (const auto& test : cases) {
        PedalBackup now = ten_profiles();
        test.change(now);
        // The backup is the first argument and the pedal's present state the second. slots[1] is
        // slot 2 and slots[9] is slot 10, which is why those cases expect {2} and {10}. A setting
        // missing from the present state, like input_response in its case, is not reported.
        Differences found = differences(ten_profiles(), now);
        EXPECT_EQ(found.profiles, test.profiles) << test.what;
        EXPECT_EQ(found.settings, test.settings) << test.what;
    }
}

}  // namespace
}  // namespace vkt::profiles
