// The command line's pure parts: the profile-list option, the profile file reader and writer, the backup
// reader's refusals and the subcommand forms.
#include <gtest/gtest.h>

#include "app/cli/arguments.h"
#include "app/profiles/profile_files.h"

namespace vkt::cli {
namespace {

using namespace profiles;

struct SlotCase {
    const char* text;
    std::vector<int> slots;  // empty: refused
    const char* problem = "";
};

TEST(SlotList, ParsesListsAndRangesAndRefusesTheRest) {
    const SlotCase cases[] = {
        {"1", {1}},
        {"10", {10}},
        {"1,3-5", {1, 3, 4, 5}},
        {"5-3", {}, "the range \"5-3\" runs backwards"},
        {"3-3", {3}},
        {"4,1,4,2-3", {1, 2, 3, 4}},
        {"1-10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"0", {}, "\"0\" is not a profile from 1 to 10"},
        {"11", {}, "\"11\" is not a profile from 1 to 10"},
        {"", {}, "\"\" is not a profile from 1 to 10"},
        {"1,", {}, "\"\" is not a profile from 1 to 10"},
        {"1,,2", {}, "\"\" is not a profile from 1 to 10"},
        {"-3", {}, "\"-3\" is not a range of profiles from 1 to 10"},
        {"3-", {}, "\"3-\" is not a range of profiles from 1 to 10"},
        {"1-2-3", {}, "\"1-2-3\" is not a range of profiles from 1 to 10"},
        {" 1", {}, "\" 1\" is not a profile from 1 to 10"},
        {"+1", {}, "\"+1\" is not a profile from 1 to 10"},
        {"001", {}, "\"001\" is not a profile from 1 to 10"},
        {"a", {}, "\"a\" is not a profile from 1 to 10"},
    };
    for (const auto& test : cases) {
        auto parsed = parse_slot_list(test.text);
        if (test.slots.empty()) {
            ASSERT_FALSE(parsed) << test.text;
            EXPECT_EQ(parsed.error(), test.problem) << test.text;
        } else {
            ASSERT_TRUE(parsed) << test.text << ": " << parsed.error();
            EXPECT_EQ(*parsed, test.slots) << test.text;
        }
    }
}

const char* kLinear =
    "[0,4096,8192,12288,16384,20480,24576,28672,32768,36863,40959,45055,49151,53247,57343,61439,65535]";

std::string with_linear(const std::string& pattern) {
    std::string text = pattern;
    for (std::size_t at; (at = text.find("LINEAR")) != std::string::npos;) text.replace(at, 6, kLinear);
    return text;
}

TEST(ProfileFile, ReadsEveryFormTheInterfaceReads) {
    struct Case {
        const char* name;
        std::string text;
        std::array<bool, 3> curves;
        std::array<bool, 3> calibrations;
    };
    const Case cases[] = {
        {"current form",
         with_linear(
             R"({"type":"vkt_profile","software":{"clutch":{"curve":LINEAR},"brake":{},"throttle":{"curve":LINEAR,"calibration":{"offset":-5,"scale":9}}}})"),
         {true, false, true},
         {false, false, true}},
        {"curves as an array",
         with_linear(R"({"type":"vkt_full","curves":[null,LINEAR,LINEAR]})"),
         {false, true, true},
         {false, false, false}},
        {"curves by name",
         with_linear(R"({"type":"vkt_custom","curves":{"brake":LINEAR}})"),
         {false, true, false},
         {false, false, false}},
        {"calibration in config",
         R"({"type":"vkt_shared","config":{"ch2_offset":3,"ch2_scale":4.0}})",
         {false, false, false},
         {false, true, false}},
        {"fileVersion 1",
         R"({"type":"vkt_profile","metadata":{"fileVersion":1}})",
         {false, false, false},
         {false, false, false}},
    };
    for (const auto& test : cases) {
        auto read = read_profile_file(test.text);
        ASSERT_TRUE(read) << test.name << ": " << read.error();
        for (std::size_t index = 0; index < 3; ++index) {
            EXPECT_EQ(read->curves[index].has_value(), test.curves[index]) << test.name << " curve " << index;
            EXPECT_EQ(read->calibrations[index].has_value(), test.calibrations[index])
                << test.name << " calibration " << index;
        }
    }
    auto config = read_profile_file(R"({"type":"vkt_shared","config":{"ch2_offset":3,"ch2_scale":4.0}})");
    EXPECT_EQ(config->calibrations[1], (ChannelCalibration{3, 4}));
}

TEST(ProfileFile, RefusesWithTheInterfaceTexts) {
    const std::pair<std::string, std::string> cases[] = {
        {"{", "Failed to read file. It might be corrupted."},
        {"[]", "Invalid profile format."},
        {R"({"type":"vkt_other"})", "Invalid profile format."},
        {R"({"type":"vkt_profile","metadata":{"fileVersion":2}})", "Invalid profile format."},
        {R"({"type":"vkt_profile","metadata":{"fileVersion":"1"}})", "Invalid profile format."},
        {R"({"type":"vkt_full","curves":[[1,2,3]]})",
         "This profile can't be imported. Clutch: the curve must have 17 points."},
        {with_linear(R"({"type":"vkt_full","curves":[LINEAR,[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0.5]]})"),
         "This profile can't be imported. Brake: the curve's points must be whole numbers from 0 to 65,535."},
        {R"({"type":"vkt_full","config":{"ch3_offset":2147483648,"ch3_scale":1}})",
         "This profile can't be imported. Throttle: the start point (2147483648) is not a sensor value."},
        {R"({"type":"vkt_full","config":{"ch1_offset":"7","ch1_scale":1}})",
         "This profile can't be imported. Clutch: the start point (7) is not a sensor value."},
        {R"({"type":"vkt_full","config":{"ch1_offset":0}})",
         "This profile can't be imported. Clutch: the end point (100 %) must be above the start point (0 "
         "%)."},
        {std::string(kProfileFileMaxBytes + 1, ' '),
         "This file is too large to be a profile (more than 1 MB)."},
    };
    for (const auto& [text, message] : cases) {
        auto read = read_profile_file(text);
        ASSERT_FALSE(read) << text.substr(0, 80);
        EXPECT_EQ(read.error(), message) << text.substr(0, 80);
    }
}

TEST(ProfileFile, WrittenFileReadsBackAndNamesThePedalOnlyWithCalibrations) {
    ProfileData profile;
    for (std::size_t index = 0; index < 3; ++index) {
        profile.calibration[index] = {static_cast<std::int32_t>(-100 * index),
                                      static_cast<std::int32_t>(1000 + index)};
        for (std::size_t point = 0; point < 17; ++point)
            profile.curves[index][point] = static_cast<std::uint16_t>(point * (index + 1) * 100);
    }
    ProfileFileAbout about{"Track Day", "2026-01-02T03:04:05.678Z", "0A0B", "1.2.0"};

    auto curves_only = read_profile_file(profile_file_text(profile, false, about));
    ASSERT_TRUE(curves_only);
    EXPECT_FALSE(curves_only->has_calibration());
    EXPECT_FALSE(curves_only->pedal_uid);
    EXPECT_EQ(with_import(ProfileData{}, *curves_only, true).curves, profile.curves);

    auto everything = read_profile_file(profile_file_text(profile, true, about));
    ASSERT_TRUE(everything);
    EXPECT_EQ(everything->pedal_uid, "0A0B");
    EXPECT_EQ(everything->firmware, "1.2.0");
    EXPECT_EQ(with_import(ProfileData{}, *everything, true), profile);
    // Without asking, the calibrations stay those of the profile imported into.
    EXPECT_EQ(with_import(ProfileData{}, *everything, false).calibration, ProfileData{}.calibration);
}

TEST(Backup, WrittenBackupReadsBackEqual) {
    PedalBackup backup;
    backup.pedal_uid = "0A0B";
    backup.firmware = "1.2.0";
    backup.created_at = "2026-01-02T03:04:05.678Z";
    backup.active_profile = 4;
    for (int slot = 1; slot <= 10; ++slot) {
        PedalBackup::Slot entry{slot, slot == 3 ? "Rain – wet" : "", {}};
        entry.profile.calibration[1] = {slot, 1000 * slot};
        entry.profile.curves[2][16] = static_cast<std::uint16_t>(slot);
        backup.slots.push_back(entry);
    }
    backup.brake_zero = 16777215;
    backup.input_response = Json{{"preset", 1}, {"filterOrder", 4}, {"filterFs", 2}, {"average", {1, 1, 1}}};
    auto read = read_backup(backup_text(backup));
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->active_profile, 4);
    EXPECT_EQ(read->brake_zero, 16777215u);
    EXPECT_EQ(read->input_response, backup.input_response);
    EXPECT_FALSE(read->brake_linearization);
    ASSERT_EQ(read->slots.size(), 10u);
    EXPECT_EQ(read->slots[2].name, "Rain – wet");
    EXPECT_EQ(read->slots[6].profile, backup.slots[6].profile);
}

TEST(Arguments, SubcommandFormsAndUsageErrors) {
    struct Case {
        std::vector<std::string> words;
        const char* problem;  // "" when the form is right
    };
    const Case cases[] = {
        {{"profile", "import", "a.vkt", "3", "--apply"}, ""},
        {{"restore", "b.json", "--slots", "1,3-5"}, ""},
        {{"restore", "b.json", "--slots=2"}, ""},
        {{"live", "--count", "5", "--json"}, ""},
        {{"profile", "import", "a.vkt"}, "profile import needs N"},
        {{"profile", "export"}, "profile export needs N FILE"},
        {{"backup", "a", "b"}, "backup takes no operand \"b\""},
        {{"live", "--apply"}, "live has no option --apply"},
        {{"profile", "rename"}, "profile has no subcommand \"rename\""},
        {{"restore", "b.json", "--slots"}, "--slots needs a value"},
        {{"restore", "b.json", "--slots", "--json"}, "--slots needs a value"},
        {{"info", "--once=1"}, "--once takes no value"},
        {{"info", "-x"}, "unknown option \"-x\""},
        {{"info", "--simulated-pedal-memory=m"}, "--simulated-pedal-memory needs --simulated-pedal"},
    };
    for (const auto& test : cases) {
        auto parsed = parse_arguments(test.words);
        std::string problem =
            parsed.arguments ? usage_problem(*parsed.arguments).value_or("") : parsed.problem;
        EXPECT_EQ(problem, test.problem)
            << test.words[0] << " " << (test.words.size() > 1 ? test.words[1] : "");
    }
    auto parsed = parse_arguments({"restore", "b.json", "--simulated-pedal=1.0.0", "--slots", "2", "--json"});
    ASSERT_TRUE(parsed.arguments);
    EXPECT_EQ(parsed.arguments->words, (std::vector<std::string>{"restore", "b.json"}));
    EXPECT_EQ(parsed.arguments->options.at("--slots"), "2");
    EXPECT_EQ(parsed.arguments->program_options, std::vector<std::string>{"--simulated-pedal=1.0.0"});
    EXPECT_TRUE(parsed.arguments->json);
}

}  // namespace
}  // namespace vkt::cli
