// Every pedal command on the simulated pedal: order of steps, log lines, resends, the input-report drain,
// and what each firmware version answers.
#include <chrono>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/app_fixture.h"
#include "support/log_capture.h"

namespace vkt::pedal {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// The pedal's ids in decimal: 0x0483 and 0xA575.
const Json kPedalIds = {{"vid", 1155}, {"pid", 42357}};

// A connected simulated pedal whose resend waits pass on a recorded clock instead of real time.
class ConnectedPedal {
  public:
    // pedal_ is declared before fixture_, so it is already constructed when fixture_'s initialiser
    // assigns it and hands the same pedal to the backend. Swapping the two fields would assign to
    // an unconstructed shared_ptr. The default firmware is 1.2.0.
    explicit ConnectedPedal(std::string firmware = "1.2.0")
        : fixture_(std::make_shared<SimulatedBackend>(pedal_ = make_pedal(std::move(firmware)))) {
        // Resend waits no longer sleep: each wait's length in milliseconds is recorded, so the
        // tests run at once and can check the backoff. The lambda captures this, so the object
        // must outlive the connection, which it does by owning fixture_.
        fixture_.connection().set_sleeper(
            [this](std::chrono::milliseconds wait) { waits_.push_back(wait.count()); });
        // EXPECT rather than ASSERT, since a constructor cannot return from the test.
        EXPECT_EQ(fixture_.call("connect_device", kPedalIds).value(), "Connected successfully");
    }
    core::CommandResult call(const std::string& name, Json args = Json::object()) {
        return fixture_.call(name, std::move(args));
    }
    SimulatedPedal& pedal() { return *pedal_; }
    const std::vector<long>& waits() const { return waits_; }

  private:
    static std::shared_ptr<SimulatedPedal> make_pedal(std::string firmware) {
        SimulatedPedal::Model model;
        model.firmware_version = std::move(firmware);
        return std::make_shared<SimulatedPedal>(model);
    }
    std::shared_ptr<SimulatedPedal> pedal_;
    testing::AppFixture fixture_;
    std::vector<long> waits_;
};

// Splits on line feeds and keeps the lines that contain part. Each kept line is cut to start at
// the second bracket of its first "][", which drops the first bracketed field, so "[a][mod][WARN]
// x" becomes "[mod][WARN] x". A line without "][" is kept whole, because npos + 1 wraps to 0.
std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        auto line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos) found.push_back(line.substr(line.find("][") + 1));
        // A trailing line feed ends the loop without adding an empty line.
        start = end + 1;
    }
    return found;
}

// Three refusals give three resends with doubling waits of 250, 500 and 1000 ms; the fourth send
// is taken. Each warning names report 0x05 and the library's error.
TEST(Resends, ARefusedReportIsSentAgainAfterGrowingWaitsWithAWarningEachTime) {
    testing::LogCapture log;
    ConnectedPedal link;
    link.pedal().refuse_next_sends(3);
    EXPECT_EQ(link.call("write_brake_zero", {{"zeroRaw", 4242}}).value(), "Brake zero saved");
    EXPECT_THAT(link.waits(), ElementsAre(250, 500, 1000));
    EXPECT_THAT(
        lines_with(log.text(), "not taken"),
        ElementsAre("[vkt_configurator_lib::device][WARN] Report 0x05 not taken (ioctl (SFEATURE): Broken "
                    "pipe), sending it again in 250 ms",
                    HasSubstr("again in 500 ms"), HasSubstr("again in 1000 ms")));
    // The value written after the resends reads back intact.
    EXPECT_EQ(link.call("read_brake_zero").value(), 4242);
}

// Four refusals use up every try: four sends are counted, but only three waits, since nothing
// waits after the last one. The error carries the last library text.
TEST(Resends, GiveUpAfterFourSendsWithTheLastError) {
    testing::LogCapture log;
    ConnectedPedal link;
    auto attempts_before = link.pedal().send_attempts();
    link.pedal().refuse_next_sends(4);
    EXPECT_EQ(link.call("write_brake_zero", {{"zeroRaw", 1}}).error_text(),
              "Failed to save brake zero: ioctl (SFEATURE): Broken pipe");
    EXPECT_EQ(link.pedal().send_attempts() - attempts_before, 4u);
    EXPECT_THAT(link.waits(), ElementsAre(250, 500, 1000));
    EXPECT_THAT(log.text(), HasSubstr("[ERROR] Failed to save brake zero: ioctl (SFEATURE): Broken pipe"));
}

// With automatic reports off, only the three queued reports exist, and only the newest is decoded.
// Gamepad axes are little-endian pairs: 0x34,0x12 gives 0x1234 = 4660, 0xFF,0xFF gives 65535,
// 0x00,0x80 gives 32768. Raw values come from the frozen readings: 0x123456 = 1193046.
TEST(LiveValues, TakeOnlyTheNewestQueuedInputReport) {
    ConnectedPedal link;
    link.pedal().set_automatic_input_reports(false);
    link.pedal().freeze_readings(1, 0x123456, 16777215);
    link.pedal().queue_input_report({0x01, 1, 0, 1, 0, 1, 0});
    link.pedal().queue_input_report({0x01, 2, 0, 2, 0, 2, 0});
    link.pedal().queue_input_report({0x01, 0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80});
    auto values = link.call("read_live_values");
    ASSERT_TRUE(values.ok()) << values.error_text();
    EXPECT_EQ(
        values.value().dump(),
        R"({"raw":{"ch1":1,"ch2":1193046,"ch3":16777215},"gamepad":{"axis_1":4660,"axis_2":65535,"axis_3":32768}})");
    // The drain consumed all three reports, so the next read finds nothing.
    EXPECT_EQ(link.call("read_live_values").error_text(), "No data received") << "nothing is left queued";
}

TEST(LiveValues, SayNoDataUntilAReportArrivesAndRefuseAShortOne) {
    ConnectedPedal link;
    link.pedal().set_automatic_input_reports(false);
    EXPECT_EQ(link.call("read_live_values").error_text(), "No data received");
    link.pedal().queue_input_report({0x01, 1, 2, 3, 4, 5, 6});
    EXPECT_TRUE(link.call("read_live_values").ok());
    link.pedal().queue_input_report({0x01, 1, 2, 3, 4, 5});
    // A 7-byte report is accepted; one byte fewer is refused, with its length in the text.
    EXPECT_EQ(link.call("read_live_values").error_text(), "Report too short: 6 bytes");
}

// Automatic reports are on by default, so reads succeed without queuing anything.
TEST(LiveValues, FollowThePedalWhenItRunsOnItsOwn) {
    ConnectedPedal link;
    auto values = link.call("read_live_values");
    ASSERT_TRUE(values.ok()) << values.error_text();
    EXPECT_TRUE(values.value()["gamepad"].contains("axis_3"));
}

TEST(LiveValues, AnUnpluggedPedalFailsTheReadWithTheLibrarysText) {
    ConnectedPedal link;
    link.pedal().unplug();
    // Each command puts its own prefix in front of the library's text.
    EXPECT_THAT(link.call("read_live_values").error_text(), StartsWith("Read failed: "));
    EXPECT_THAT(link.call("read_device_uid").error_text(), StartsWith("Failed to read UID feature report: "));
}

// ch2's scale of 0 is the error reported, not ch3's -1. The intent line is logged before the
// refusal, and no report is sent. Slot 4 is logged as report 0x24, just as slot 3 reads back as
// 0x23 below.
TEST(WriteCalibration, LogsItsIntentBeforeRefusingABadScaleAndSendsNothing) {
    testing::LogCapture log;
    ConnectedPedal link;
    auto sends_before = link.pedal().taken_sends().size();
    Json config = {{"report_id", 0},   {"ch1_offset", 0}, {"ch2_offset", 0}, {"ch3_offset", 0},
                   {"ch1_scale", 100}, {"ch2_scale", 0},  {"ch3_scale", -1}};
    EXPECT_EQ(link.call("write_calibration", {{"slot", 4}, {"config", config}}).error_text(),
              "Calibration scale 0 for ch2 (brake) must be above 0");
    EXPECT_EQ(link.pedal().taken_sends().size(), sends_before);
    EXPECT_THAT(
        lines_with(log.text(), "calibration"),
        ElementsAre("[vkt_configurator_lib::hid_service][INFO] Writing hardware calibration to slot 4 "
                    "(report ID 0x24)",
                    "[vkt_configurator_lib::hid_service][ERROR] HID write error during calibration: "
                    "Calibration scale 0 for ch2 (brake) must be above 0"));
}

TEST(WriteBrakeZero, WithoutAPedalFailsAndLogsNothing) {
    testing::LogCapture log;
    testing::AppFixture fixture;
    // The not-connected refusal comes before the info line, so the log stays empty.
    EXPECT_EQ(fixture.call("write_brake_zero", {{"zeroRaw", 5}}).error_text(), "Device not connected");
    EXPECT_EQ(log.text(), "");
}

TEST(WriteBrakeZero, ChecksTheValueAfterItsInfoLine) {
    testing::LogCapture log;
    ConnectedPedal link;
    // 16777215 is 2^24 - 1, the largest 24-bit value, and is accepted. 16777216 is refused after
    // its info line, and the stored value stays 16777215.
    EXPECT_EQ(link.call("write_brake_zero", {{"zeroRaw", 16777215}}).value(), "Brake zero saved");
    EXPECT_EQ(link.call("write_brake_zero", {{"zeroRaw", 16777216}}).error_text(),
              "Brake zero 16777216 is not a 24-bit ADC value");
    EXPECT_THAT(lines_with(log.text(), "rake zero"),
                ElementsAre(HasSubstr("[INFO] Writing brake zero 16777215 to the pedal"),
                            HasSubstr("[INFO] Writing brake zero 16777216 to the pedal"),
                            HasSubstr("[ERROR] Brake zero 16777216 is not a 24-bit ADC value")));
    EXPECT_EQ(link.call("read_brake_zero").value(), 16777215);
}

TEST(PedalSettings, AreStoredAndReadBack) {
    ConnectedPedal link;
    Json config = {{"report_id", 0},  {"ch1_offset", -12},      {"ch2_offset", 8'400'000},
                   {"ch3_offset", 1}, {"ch1_scale", 6'000'000}, {"ch2_scale", 2'000'000},
                   {"ch3_scale", 7}};
    EXPECT_EQ(link.call("write_calibration", {{"slot", 3}, {"config", config}}).value(),
              "Calibration saved to profile 3");
    // The write sends report_id 0, and the read answers the slot's id, 0x23 for slot 3.
    config["report_id"] = 0x23;
    EXPECT_EQ(link.call("read_calibration", {{"slot", 3}}).value(), config);

    // 17 points per pedal. rising clamps its last point, 16 * 4096 = 65536, to 65535, and falling
    // ends at 65535 - 1600 = 63935.
    std::vector<int> rising, falling, flat(17, 777);
    for (int i = 0; i < 17; ++i) {
        rising.push_back(i * 4096 > 65535 ? 65535 : i * 4096);
        falling.push_back(65535 - i * 100);
    }
    Json curves = {{"slot", 10}, {"accelerator", rising}, {"brake", falling}, {"clutch", flat}};
    EXPECT_EQ(link.call("write_curve", curves).value(), "Curve updated successfully");
    EXPECT_EQ(link.call("read_curve", {{"slot", 10}}).value(),
              (Json{{"report_id", 0x1A}, {"accelerator", rising}, {"brake", falling}, {"clutch", flat}}));

    EXPECT_EQ(link.call("set_active_preset", {{"slotId", 0}}).value(), "Hardware switched to profile 0");
    EXPECT_EQ(link.call("read_active_curve").value(), 0);
    EXPECT_EQ(link.call("set_active_preset", {{"slotId", 10}}).value(), "Hardware switched to profile 10");
    EXPECT_EQ(link.call("read_active_curve").value(), 10);
    EXPECT_EQ(link.call("set_active_calibration", {{"slotId", 3}}).value(),
              "Active calibration changed to profile 3");
    EXPECT_EQ(link.call("read_active_calibration").value(), 3);

    // A 20-character name reads back cut to 15 characters, and a name of spaces only reads back
    // empty.
    EXPECT_EQ(link.call("write_preset_name", {{"slotId", 2}, {"name", "ABCDEFGHIJKLMNOPQRST"}}).value(),
              "Saved name to profile 2");
    EXPECT_EQ(link.call("read_preset_name", {{"slotId", 2}}).value(), "ABCDEFGHIJKLMNO");
    ASSERT_TRUE(link.call("write_preset_name", {{"slotId", 2}, {"name", "     "}}).ok());
    EXPECT_EQ(link.call("read_preset_name", {{"slotId", 2}}).value(), "");

    Json response = {{"preset", 255}, {"filterOrder", 4}, {"filterFs", 2}, {"average", {1, 16, 8}}};
    EXPECT_EQ(link.call("write_input_response", {{"response", response}}).value(), "Input response saved");
    EXPECT_EQ(link.call("read_input_response").value(), response);
    response["average"] = {1, 0, 8};
    // A 0 in average is refused, and the text lists every field of the response.
    EXPECT_EQ(link.call("write_input_response", {{"response", response}}).error_text(),
              "Invalid input response: preset 255, sinc4 FS 2, average [1, 0, 8]");

    // A disabled table with no points is accepted and reads back unchanged. The enabled one has 4
    // non-decreasing points, including a repeated 10.
    Json table = {{"enabled", false},
                  {"startCounts", 0},
                  {"stepCounts", 0},
                  {"tableId", 0},
                  {"footCenti", Json::array()}};
    EXPECT_EQ(link.call("write_brake_linearization", {{"linearization", table}}).value(),
              "Brake linearization saved");
    EXPECT_EQ(link.call("read_brake_linearization").value(), table);
    table = {{"enabled", true},
             {"startCounts", -50},
             {"stepCounts", 4000},
             {"tableId", 0xBEEF},
             {"footCenti", {0, 10, 10, 500}}};
    EXPECT_EQ(link.call("write_brake_linearization", {{"linearization", table}}).value(),
              "Brake linearization saved");
    EXPECT_EQ(link.call("read_brake_linearization").value(), table);
}

// A single point is refused, since 2-65 are needed. The intent line first logs the point count and
// the table id padded to eight hex digits: 0xAB becomes 0x000000AB.
TEST(WriteBrakeLinearization, LogsItsIntentAndEveryRefusal) {
    testing::LogCapture log;
    ConnectedPedal link;
    Json table = {
        {"enabled", true}, {"startCounts", 0}, {"stepCounts", 10}, {"tableId", 0xAB}, {"footCenti", {5}}};
    EXPECT_EQ(link.call("write_brake_linearization", {{"linearization", table}}).error_text(),
              "Invalid brake linearization: needs 2-65 non-decreasing points and a step");
    EXPECT_THAT(
        lines_with(log.text(), "rake linearization"),
        ElementsAre(HasSubstr("[INFO] Writing brake linearization to the pedal: enabled true, 1 points, "
                              "table 0x000000AB"),
                    HasSubstr("[ERROR] Invalid brake linearization")));
}

TEST(PedalReads, TurnShortAnswersIntoTheirTexts) {
    ConnectedPedal link;
    // answer_short_next_get cuts only the next GET answer to the given length. Calibration needs
    // 25 bytes; the UID and curve reads report the short length.
    link.pedal().answer_short_next_get(24);
    EXPECT_EQ(link.call("read_calibration", {{"slot", 1}}).error_text(),
              "Expected at least 25 bytes, got 24");
    link.pedal().answer_short_next_get(12);
    EXPECT_EQ(link.call("read_device_uid").error_text(), "Incomplete read: 12 bytes");
    link.pedal().answer_short_next_get(50);
    EXPECT_EQ(link.call("read_curve", {{"slot", 1}}).error_text(), "Incomplete read: 50 bytes");
    // An active slot is byte 1 and the readings fill the whole 10-byte request: fewer bytes are no zeros.
    const std::tuple<const char*, std::size_t, const char*> cut_short[] = {
        {"read_active_curve", 1, "Incomplete read: 1 bytes"},
        {"read_active_curve", 0, "Incomplete read: 0 bytes"},
        {"read_active_calibration", 1, "Incomplete read: 1 bytes"},
        {"read_live_values", 9, "Incomplete read: 9 bytes"},
        {"read_live_values", 1, "Incomplete read: 1 bytes"},
    };
    for (const auto& [command, length, text] : cut_short) {
        link.pedal().answer_short_next_get(length);
        EXPECT_EQ(link.call(command).error_text(), text) << command << " cut to " << length;
    }
    // After the cut answers, normal reads work again. The default active calibration is 1, and the
    // UID is 12 bytes in uppercase hex separated by colons.
    EXPECT_EQ(link.call("read_active_calibration").value(), 1);
    EXPECT_THAT(link.call("read_device_uid").value().get<std::string>(),
                ::testing::MatchesRegex("([0-9A-F]{2}:){11}[0-9A-F]{2}"));
}

TEST(ReadFirmwareInfo, TriesOnceMoreBeforeTakingThePedalForTheOldestFirmware) {
    testing::LogCapture log;
    ConnectedPedal link;
    // One failed GET of report 0x07 is retried and the retry succeeds, so no fallback is logged.
    // Two failures give null with exactly one fallback line.
    link.pedal().fail_gets_of(0x07, 1);
    auto info = link.call("read_firmware_info");
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info.value()["major"], 1);
    EXPECT_EQ(info.value()["minor"], 2);
    EXPECT_THAT(log.text(), Not(HasSubstr("treating it as firmware 1.0.0")));
    EXPECT_THAT(log.text(), HasSubstr("[INFO] Pedal firmware 1.2.0 (build "));

    link.pedal().fail_gets_of(0x07, 2);
    EXPECT_EQ(link.call("read_firmware_info").value(), nullptr);
    EXPECT_EQ(lines_with(log.text(), "treating it").size(), 1u);
}

// A transfer failure from an unplugged pedal is passed on as an error and never read as the oldest
// firmware.
TEST(ReadFirmwareInfo, PassesOnATransferFailureInsteadOfTakingThePedalForTheOldestFirmware) {
    testing::LogCapture log;
    ConnectedPedal link;
    link.pedal().unplug();
    EXPECT_EQ(link.call("read_firmware_info").error_text(),
              "Failed to read firmware info: ioctl (GFEATURE): No such device");
    EXPECT_THAT(log.text(),
                HasSubstr("[ERROR] Failed to read firmware info: ioctl (GFEATURE): No such device"));
    EXPECT_THAT(log.text(), Not(HasSubstr("treating it as firmware 1.0.0")));
}

// When the first transfer fails, the second try decides. On 1.0.0 it is refused and the answer is
// null; on the current firmware it answers minor 2. Only the oldest pedal logs the fallback.
TEST(ReadFirmwareInfo, DecidesByTheSecondTryWhenTheFirstTransferFails) {
    testing::LogCapture log;
    ConnectedPedal oldest("1.0.0");
    oldest.pedal().fail_next_get("ioctl (GFEATURE): Connection timed out");
    EXPECT_EQ(oldest.call("read_firmware_info").value(), nullptr)
        << "the second try is refused: oldest firmware";

    ConnectedPedal current;
    current.pedal().fail_next_get("ioctl (GFEATURE): Connection timed out");
    EXPECT_EQ(current.call("read_firmware_info").value()["minor"], 2);
    EXPECT_EQ(lines_with(log.text(), "treating it").size(), 1u);
}

struct FirmwareCase {
    // Which of the firmware's answers each version has: version info, brake zero and table, input
    // response and diagnostics.
    const char* version;
    bool firmware_info, brake, input_response;
};

class FirmwareVersions : public ::testing::TestWithParam<FirmwareCase> {};

TEST_P(FirmwareVersions, AnswerTheReportsTheirFirmwareHas) {
    testing::LogCapture log;
    const auto& example = GetParam();
    ConnectedPedal link(example.version);

    auto info = link.call("read_firmware_info");
    // Missing reports are answers, not errors: firmware info becomes null and the others give
    // their own "not supported" texts.
    ASSERT_TRUE(info.ok()) << "only the prologue's failures are errors";
    if (example.firmware_info) {
        EXPECT_EQ(fmt::format("{}.{}.{}", info.value()["major"].get<int>(), info.value()["minor"].get<int>(),
                              info.value()["patch"].get<int>()),
                  example.version);
    } else {
        EXPECT_EQ(info.value(), nullptr);
        EXPECT_THAT(log.text(),
                    HasSubstr("[vkt_configurator_lib::hid_service][INFO] Firmware info not supported by "
                              "this pedal's firmware: treating it as firmware 1.0.0"));
    }
    auto zero = link.call("read_brake_zero");
    auto table = link.call("read_brake_linearization");
    auto response = link.call("read_input_response");
    auto reference = link.call("read_reading_reference");
    if (example.brake) {
        EXPECT_TRUE(zero.ok() && table.ok());
    } else {
        EXPECT_EQ(zero.error_text(), "Brake zero not supported by this pedal's firmware");
        EXPECT_EQ(table.error_text(), "Brake linearization not supported by this pedal's firmware");
    }
    if (example.input_response) {
        EXPECT_TRUE(response.ok());
        EXPECT_TRUE(reference.ok());
    } else {
        EXPECT_EQ(response.error_text(), "Input response not supported by this pedal's firmware");
        EXPECT_EQ(reference.error_text(), "Input diagnostics not supported by this pedal's firmware");
    }
}

// 0.9.0 reports its version but has neither brake nor input response, while 1.0.0 has none of the
// three.
INSTANTIATE_TEST_SUITE_P(Pedal, FirmwareVersions,
                         ::testing::Values(FirmwareCase{"1.0.0", false, false, false},
                                           FirmwareCase{"1.1.0", true, true, false},
                                           FirmwareCase{"1.2.0", true, true, true},
                                           FirmwareCase{"0.9.0", true, false, false}));

// The default diagnostics answer has three offsets. A 244-byte report 0x08 whose byte 0 repeats
// the id and whose byte 1 holds 3 turns the answer into null.
TEST(ReadReadingReference, IsNullForAnOlderDiagnosticsLayout) {
    ConnectedPedal link;
    auto reference = link.call("read_reading_reference");
    ASSERT_TRUE(reference.ok());
    EXPECT_EQ(reference.value()["offsets"].size(), 3u);
    std::vector<std::uint8_t> layout3(244, 0);
    layout3[0] = 0x08;
    layout3[1] = 3;
    link.pedal().set_feature_report(0x08, layout3);
    EXPECT_EQ(link.call("read_reading_reference").value(), nullptr);
}

}  // namespace
}  // namespace vkt::pedal
