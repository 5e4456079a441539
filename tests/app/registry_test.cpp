// The argument rules every call meets before it runs, and the registry's table of names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/app_fixture.h"
#include "support/log_capture.h"

namespace vkt {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

struct ArgumentCase {
    const char* command;
    const char* args;
    const char* expected_error;  // exact, or the start when it ends with "..."
};

void PrintTo(const ArgumentCase& example, std::ostream* out) {
    *out << example.command << ' ' << example.args;
}

class ArgumentRules : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentRules, AreRefusedWithTheirTextBeforeAnythingRuns) {
    testing::LogCapture log;
    testing::AppFixture fixture;
    const auto& example = GetParam();
    auto result = fixture.call(example.command, Json::parse(example.args));
    ASSERT_FALSE(result.ok());
    std::string expected = example.expected_error;
    if (expected.ends_with("...")) {
        EXPECT_THAT(result.error_text(), StartsWith(expected.substr(0, expected.size() - 3)));
    } else {
        EXPECT_EQ(result.error_text(), expected);
    }
    // A refused call never reaches the pedal link, so nothing is logged.
    EXPECT_EQ(log.text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Registry, ArgumentRules,
    ::testing::Values(
        ArgumentCase{"read_calibration", R"({"slot": 300})",
                     "invalid args `slot` for command `read_calibration`: integer 300 is out of range for an "
                     "unsigned 8-bit integer"},
        ArgumentCase{"read_calibration", R"({"slot": -1})",
                     "invalid args `slot` for command `read_calibration`: ..."},
        ArgumentCase{"read_calibration", R"({"slot": 1.5})",
                     "invalid args `slot` for command `read_calibration`: ..."},
        ArgumentCase{
            "read_calibration", R"({"slot": "1"})",
            "invalid args `slot` for command `read_calibration`: expected an unsigned 8-bit integer but "
            "found string"},
        ArgumentCase{"read_calibration", R"({})", "command read_calibration missing required key slot"},
        ArgumentCase{"write_preset_name", R"({"slotId": 1})",
                     "command write_preset_name missing required key name"},
        ArgumentCase{"connect_device", R"({"vid": 65536, "pid": 1})",
                     "invalid args `vid` for command `connect_device`: ..."},
        ArgumentCase{"connect_device", R"({"vid": 1155})", "command connect_device missing required key pid"},
        ArgumentCase{
            "write_calibration",
            R"({"slot": 1, "config": {"report_id": 33, "ch1_offset": 0, "ch2_offset": 0, "ch3_offset": 0,
                         "ch1_scale": 1, "ch2_scale": 1}})",
            "invalid args `config` for command `write_calibration`: missing field `ch3_scale`"},
        ArgumentCase{"write_calibration",
                     R"({"slot": 1, "config": {"report_id": 33, "ch1_offset": 2147483648, "ch2_offset": 0,
                         "ch3_offset": 0, "ch1_scale": 1, "ch2_scale": 1, "ch3_scale": 1}})",
                     "invalid args `config` for command `write_calibration`: field `ch1_offset`: ..."},
        ArgumentCase{"write_curve", R"({"slot": 1, "accelerator": [65536], "brake": [], "clutch": []})",
                     "invalid args `accelerator` for command `write_curve`: element 0: ..."},
        ArgumentCase{"write_input_response",
                     R"({"response": {"preset": 255, "filterOrder": 3, "filterFs": 10, "average": [1, 2]}})",
                     "invalid args `response` for command `write_input_response`: field `average`: ..."},
        ArgumentCase{"write_brake_zero", R"({"zeroRaw": 4294967296})",
                     "invalid args `zeroRaw` for command `write_brake_zero`: ..."},
        ArgumentCase{"download_firmware", R"({"sha256": "ab", "onProgress": 5})",
                     "invalid args `onProgress` for command `download_firmware`: ..."},
        // A channel id is what the page can hold exactly: an integer from 0 to 2^53 - 1.
        ArgumentCase{"download_firmware",
                     R"({"sha256": "ab", "onProgress": {"__channel__": 18446744073709551615}})",
                     "invalid args `onProgress` for command `download_firmware`: ..."},
        ArgumentCase{"download_firmware",
                     R"({"sha256": "ab", "onProgress": {"__channel__": 9007199254740992}})",
                     "invalid args `onProgress` for command `download_firmware`: ..."},
        ArgumentCase{"download_firmware", R"({"sha256": "ab", "onProgress": {"__channel__": -1}})",
                     "invalid args `onProgress` for command `download_firmware`: ..."},
        ArgumentCase{"download_firmware", R"({"sha256": "ab", "onProgress": {"__channel__": 1.0}})",
                     "invalid args `onProgress` for command `download_firmware`: ..."},
        ArgumentCase{"save_file",
                     R"({"suggestedName": "a", "filterName": "b", "extensions": "json", "contents": ""})",
                     "invalid args `extensions` for command `save_file`: ..."},
        ArgumentCase{"nope", R"({})", "command nope not found"},
        ArgumentCase{"Scan_For_Devices", R"({})", "command Scan_For_Devices not found"}));

TEST(Registry, RunsACallWhoseSlotIsInRangeForItsTypeButNotForThePedal) {
    testing::AppFixture fixture;
    auto result = fixture.call("read_calibration", {{"slot", 11}});
    EXPECT_EQ(result.error_text(), "Invalid slot 11 (expected 1-10)");
}

TEST(Registry, AcceptsChannelIdsFromZeroToTheLargestThePageHoldsExactly) {
    testing::AppFixture fixture;
    for (const char* id : {"0", "9007199254740991"}) {
        auto result = fixture.call(
            "download_firmware",
            Json::parse(std::string(R"({"sha256": "ab", "onProgress": {"__channel__": )") + id + "}}"));
        EXPECT_THAT(result.error_text(), Not(StartsWith("invalid args"))) << id;
    }
}

TEST(Registry, AcceptsAMissingArgumentThatMayBeNull) {
    testing::AppFixture fixture;
    auto result =
        fixture.call("share_create", {{"kind", "curve"}, {"name", "x"}, {"content", Json::object()}});
    EXPECT_THAT(result.error_text(), Not(HasSubstr("missing required key")));
}

TEST(Registry, HoldsEveryCommandOfTheInterfaceAndNoOther) {
    testing::AppFixture fixture;
    std::vector<std::string> expected = {"scan_for_devices",
                                         "connect_device",
                                         "read_live_values",
                                         "read_device_uid",
                                         "read_firmware_info",
                                         "read_reading_reference",
                                         "read_calibration",
                                         "write_calibration",
                                         "read_active_calibration",
                                         "set_active_calibration",
                                         "read_curve",
                                         "write_curve",
                                         "read_active_curve",
                                         "set_active_preset",
                                         "read_preset_name",
                                         "write_preset_name",
                                         "read_input_response",
                                         "write_input_response",
                                         "read_brake_zero",
                                         "write_brake_zero",
                                         "read_brake_linearization",
                                         "write_brake_linearization",
                                         "inspect_firmware_file",
                                         "fetch_firmware_catalogue",
                                         "release_channels_status",
                                         "set_beta_releases",
                                         "download_firmware",
                                         "wait_for_pedal",
                                         "flash_firmware",
                                         "backup_profiles_for_update",
                                         "compare_profiles_with_backup",
                                         "restore_profiles_from_backup",
                                         "usb_access_status",
                                         "usb_access_preflight",
                                         "install_usb_access",
                                         "check_usb_drivers",
                                         "install_usb_drivers",
                                         "install_winusb_driver",
                                         "server_info",
                                         "shares_available",
                                         "share_create",
                                         "share_open",
                                         "share_delete",
                                         "fetch_notices",
                                         "support_status",
                                         "support_system_log",
                                         "support_send",
                                         "support_delete",
                                         "stats_status",
                                         "stats_set_consent",
                                         "stats_set_pedal",
                                         "stats_record_flash",
                                         "save_file",
                                         "open_system_log_folder",
                                         "open_third_party_notices",
                                         "platform_info",
                                         "app_update_state",
                                         "app_update_check_now",
                                         "app_update_download",
                                         "app_update_cancel",
                                         "app_update_restart",
                                         "app_update_skip",
                                         "app_update_set_auto_download",
                                         "app_update_after_shown"};
    ASSERT_EQ(expected.size(), 64u);
    EXPECT_THAT(fixture.app().registry().names(), ::testing::UnorderedElementsAreArray(expected));
}

TEST(Registry, DescribesEveryCommandsArgumentsInItsSchema) {
    using core::ArgType;
    core::Registry registry;
    auto nothing = [](const Json&, core::CommandContext&) { return core::CommandResult::success(nullptr); };
    registry.add("b_all_kinds",
                 {{"small", ArgType::u8()},
                  {"wide", ArgType::u64().or_null()},
                  {"signed", ArgType::i32()},
                  {"on", ArgType::boolean()},
                  {"name", ArgType::text().or_null()},
                  {"content", ArgType::any()},
                  {"onEvent", ArgType::channel()},
                  {"points", ArgType::list(ArgType::u16())},
                  {"average", ArgType::fixed_list(ArgType::u32(), 3)},
                  {"record", ArgType::record({{"id", ArgType::text()}, {"size", ArgType::u32().or_null()}})}},
                 nothing);
    registry.add("a_none", {}, nothing);
    registry.add("c_aid", {{"x", ArgType::u8()}}, nothing);
    registry.mark_only_with("c_aid", "--simulated-pedal");

    Json schema = registry.schema();
    EXPECT_EQ(schema, Json::parse(R"({"commands": {
        "a_none": {"params": {}},
        "b_all_kinds": {"params": {
            "small": {"type": "u8"},
            "wide": {"type": "u64", "nullable": true},
            "signed": {"type": "i32"},
            "on": {"type": "bool"},
            "name": {"type": "text", "nullable": true},
            "content": {"type": "any"},
            "onEvent": {"type": "channel"},
            "points": {"type": "list", "of": {"type": "u16"}},
            "average": {"type": "list", "of": {"type": "u32"}, "length": 3},
            "record": {"type": "record", "fields": {"id": {"type": "text"}, "size": {"type": "u32", "nullable": true}}}
        }},
        "c_aid": {"params": {"x": {"type": "u8"}}, "onlyWith": "--simulated-pedal"}
    }})"));
    // Ordered by name, so that the printed schema is the same on every run.
    std::vector<std::string> order;
    for (const auto& [name, _] : schema["commands"].items()) order.push_back(name);
    EXPECT_THAT(order, ::testing::ElementsAre("a_none", "b_all_kinds", "c_aid"));
}

}  // namespace
}  // namespace vkt
