// One run of the flashing program: the failure codes in their order, the real dfu-util 0.11 transcripts
// replayed by a stand-in program (whole and cut into small writes), the command line, the run limit, and
// the real dfu-util with no pedal attached.
#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/expected.h"
#include "firmware/fake_flash_program.h"
#include "firmware/flash/flash_classification.h"
#include "firmware/flash/flash_program.h"
#include "firmware/usb/update_mode.h"
#include "support/log_capture.h"

namespace vkt::firmware {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

// The exact texts the classifier must produce; each case compares them whole.
const std::string kTimeout =
    "The update took too long and was stopped. Unplug the pedal and plug it back in: it starts the firmware "
    "it "
    "had. Then try again.";
const std::string kSeveralPedals =
    "More than one pedal set is connected. Unplug all but the one to update, then try again.";
const std::string kNoAccess =
    "Linux doesn't let the app open the pedal for the update. Click \"Allow access to the pedal\" under "
    "Hardware "
    "Tools \u2192 USB access on this page, then try again.";
const std::string kUpdateModeDriver =
    "The pedal switched to update mode, but it couldn't be opened there. Unplug the pedal, plug it back in "
    "and "
    "try again.";
const std::string kNoPedal =
    "No pedal was found for the update. Check that it is plugged in, then try again.";
const std::string kWriteFailed =
    "Writing the firmware failed. Plug the pedal into another USB port, directly on the PC (no USB hub or "
    "extension cable): it starts the firmware it had. Then try again.";

// The record fields are, in order: whether the run hit its limit, the exit code (nullopt when
// there is none), the output, whether update mode was seen, and the stage reached.
TEST(FlashClassification, TakesTheFirstMatchingRuleInOrder) {
    using enum FlashStage;
    struct Case {
        const char* what;
        FlashRunRecord run;
        std::string code;
        std::string message;
    };
    // Cases are ordered by rule priority: time-out, then several devices, then access denied in
    // any case, then update mode seen with the stage still None or Detaching. After those come the
    // no-device texts, then a run that reached Writing or Finishing. Anything else gives "failed",
    // which adds the exit code when there is one. For example, "No DFU capable..." with update
    // mode seen gives updateModeDriver, not noPedal.
    const Case cases[] = {
        {"exit 0 after the limit is still too long",
         {true, 0, "Download done.\n", true, Finishing},
         "timeout",
         kTimeout},
        {"time-out beats every text",
         {true, std::nullopt, "more than one DFU capable USB device\n", false, None},
         "timeout",
         kTimeout},
        {"several pedals beat no access",
         {false, 74, "More than one DFU capable USB device found!\nLIBUSB_ERROR_ACCESS\n", false, None},
         "severalPedals",
         kSeveralPedals},
        {"no access in any letter case beats the update-mode driver",
         {false, 74, "Cannot open DFU device 0483:ffff (libusb_error_Access)\n", true, Detaching},
         "noAccess",
         kNoAccess},
        {"update mode seen, never written",
         {false, 74, "No DFU capable USB device available\n", true, Detaching},
         "updateModeDriver",
         kUpdateModeDriver},
        {"update mode seen before any stage",
         {false, 74, "", true, None},
         "updateModeDriver",
         kUpdateModeDriver},
        {"no device",
         {false, 74, "dfu-util: No DFU capable USB device available\n", false, None},
         "noPedal",
         kNoPedal},
        {"a device that can't be opened",
         {false, 74, "Cannot open DFU device 0483:a575\n", false, Detaching},
         "noPedal",
         kNoPedal},
        {"writing broke off", {false, 74, "", true, Writing}, "writeFailed", kWriteFailed},
        {"broke off after writing", {false, 74, "", true, Finishing}, "writeFailed", kWriteFailed},
        {"no known text",
         {false, 74, "something else\n", false, None},
         "failed",
         "The update failed. See the details below. (dfu-util exit code 74)"},
        {"ended by a signal",
         {false, std::nullopt, "", false, Detaching},
         "failed",
         "The update failed. See the details below."},
    };
    // Besides code and message, every case checks that the failure carries the record's
    // update-mode flag and output unchanged. It also checks that reached_finishing is set just
    // when the stage is Finishing.
    for (const auto& c : cases) {
        auto failure = classify_failed_run(c.run);
        EXPECT_EQ(failure.code, c.code) << c.what;
        EXPECT_EQ(failure.message, c.message) << c.what;
        EXPECT_EQ(failure.in_update_mode, c.run.seen_in_update_mode) << c.what;
        EXPECT_EQ(failure.log, c.run.output) << c.what;
        EXPECT_EQ(failure.reached_finishing, c.run.stage == Finishing) << c.what;
    }
    // With no time-out, exit code 0 succeeds and 1 fails.
    EXPECT_FALSE(run_succeeded({false, 1, "", false, None}));
    EXPECT_TRUE(run_succeeded({false, 0, "", false, None}));
}

struct TranscriptCase {
    std::string name;
    std::optional<std::string> code;  // nothing: the run succeeds
    bool in_update_mode;
    bool reached_finishing;
    std::vector<std::string> stages;
    int last_percent;  // -1: no progress
};

// Each name is a recorded transcript. waitreset reaches finishing yet still fails as writeFailed,
// matching the classifier's "broke off after writing" rule.
const TranscriptCase kTranscripts[] = {
    {"ok", std::nullopt, true, true, {"detaching", "writing", "finishing"}, 100},
    {"dfumode", std::nullopt, true, true, {"writing", "finishing"}, 100},
    {"nowilldetach", std::nullopt, true, true, {"detaching", "writing", "finishing"}, 100},
    // dfu-util ends with 0 although the pedal reported a failed verification: the version read back after
    // the update is what tells.
    {"verifyfail", std::nullopt, true, true, {"detaching", "writing", "finishing"}, 100},
    {"none", "noPedal", false, false, {}, -1},
    {"two", "severalPedals", false, false, {}, -1},
    {"access", "noAccess", false, false, {}, -1},
    {"accessdfu", "noAccess", true, false, {"detaching"}, -1},
    {"lost", "updateModeDriver", true, false, {"detaching"}, -1},
    {"writefail", "writeFailed", true, false, {"detaching", "writing"}, 24},
    {"unplug", "writeFailed", true, false, {"detaching", "writing"}, 24},
    {"unplugstatus", "writeFailed", true, false, {"detaching", "writing"}, 24},
    {"waitreset", "writeFailed", true, true, {"detaching", "writing", "finishing"}, 100},
};

// Parameters are a transcript case and a write size; 0 is the run named _whole, and any other
// value is named _inPieces.
class FlashProgramTranscripts : public ::testing::TestWithParam<std::tuple<TranscriptCase, int>> {};

TEST_P(FlashProgramTranscripts, GiveTheirOutcomeAndEventsHoweverTheOutputIsCut) {
    const auto& [c, piece] = GetParam();
    testing::FakeFlashProgram program;
    program.install_replay(c.name, {piece, 0.001});
    testing::EventRecorder recorder;
    auto failure =
        run_flash_program(program.folder(), program.folder() / "image.bin", 20s, recorder.events());

    // Whether there is a failure must match whether the case names a code. On a mismatch the
    // message, or "succeeded", is printed.
    ASSERT_EQ(failure.has_value(), c.code.has_value()) << (failure ? failure->message : "succeeded");
    if (failure) {
        EXPECT_EQ(failure->code, *c.code);
        EXPECT_EQ(failure->in_update_mode, c.in_update_mode);
        EXPECT_EQ(failure->reached_finishing, c.reached_finishing);
        // The log is every logged line, each with its line feed, in original case.
        std::string logged;
        for (const auto& line : recorder.log_lines()) logged += line + "\n";
        EXPECT_EQ(failure->log, logged);
    }
    EXPECT_EQ(recorder.stages(), c.stages);
    auto percents = recorder.percents();
    if (c.last_percent < 0) {
        EXPECT_THAT(percents, IsEmpty());
    } else {
        // One event per frame: dfu-util draws a frame only when the bar moves, every 4 %.
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.back(), c.last_percent);
        // For example, a last percent of 24 means frames 0, 4, …, 24, which is seven events; 100
        // gives 26.
        EXPECT_EQ(percents.size(), static_cast<std::size_t>(c.last_percent / 4 + 1));
        for (std::size_t i = 0; i < percents.size(); ++i) EXPECT_EQ(percents[i], static_cast<int>(i) * 4);
    }
    // No logged line keeps a carriage return, and no bare frame below 100 % reaches the log.
    for (const auto& line : recorder.log_lines()) {
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        EXPECT_FALSE(line.starts_with("Download\t") && line.find("100%") == std::string::npos &&
                     line.ends_with(" bytes"))
            << "a bare frame logged: " << line;
    }
}

// Whether the output comes whole or in 23-byte pieces, the " failed!" suffix must stay on the 24 %
// frame's line. In the failure log, that line must be followed by the DFU error state line.
TEST(FlashProgram, KeepsTheFailureDfuUtilAppendsToTheLastProgressFrame) {
    const std::string failed_frame = "Download\t[======                   ]  24%        45056 bytes failed!";
    for (int piece : {0, 23}) {
        testing::FakeFlashProgram program;
        program.install_replay("writefail", {piece, 0.001});
        testing::EventRecorder recorder;
        auto failure = run_flash_program(program.folder(), "image.bin", 20s, recorder.events());
        ASSERT_TRUE(failure);
        EXPECT_THAT(failure->log, HasSubstr(failed_frame + "\nDFU state(10) = dfuERROR")) << piece;
        EXPECT_THAT(recorder.log_lines(), Contains(failed_frame)) << piece;
        EXPECT_EQ(recorder.percents().back(), 24) << piece;
    }
}

// Runs every transcript both whole and in 23-byte pieces, with names such as ok_whole and
// ok_inPieces.
INSTANTIATE_TEST_SUITE_P(Dfu011, FlashProgramTranscripts,
                         ::testing::Combine(::testing::ValuesIn(kTranscripts), ::testing::Values(0, 23)),
                         [](const auto& param_info) {
                             return std::get<0>(param_info.param).name +
                                    (std::get<1>(param_info.param) ? "_inPieces" : "_whole");
                         });

// run_flash_program returns an optional failure, so an empty result means success.
// Default-constructed events are accepted.
TEST(FlashProgram, StartsTheProgramWithTheSixArgumentsAndLogsTheOutcome) {
    testing::LogCapture log;
    testing::FakeFlashProgram program;
    program.install_replay("ok");
    auto image = program.folder() / "vektorik-pedal-1.4.0-0123456789ab.bin";
    EXPECT_FALSE(run_flash_program(program.folder(), image, 20s, {}));
    EXPECT_THAT(program.arguments(),
                ElementsAre("-d", "0483:a575,0483:ffff", "-a", "0", "-D", image.string()));
    // A success is logged at INFO with the whole output; a failure is logged at ERROR with its
    // code and the exit code written as Some(74).
    EXPECT_THAT(log.text(),
                HasSubstr("[vkt_configurator_lib::firmware][INFO] dfu-util finished:\ndfu-util 0.11\n"));

    program.install_replay("none");
    EXPECT_TRUE(run_flash_program(program.folder(), image, 20s, {}));
    EXPECT_THAT(log.text(),
                HasSubstr("[ERROR] Flashing failed (noPedal), exit code Some(74):\ndfu-util 0.11\n"));
}

TEST(FlashProgram, NamesTheExitCodeOfAFailureItDoesNotKnow) {
    testing::FakeFlashProgram program;
    // The script writes only to standard error, and that line is expected in the log, so standard
    // error is captured too.
    program.install("#!/bin/sh\necho 'dfu-util: Something unusual happened' >&2\nexit 74\n");
    auto failure = run_flash_program(program.folder(), "image.bin", 20s, {});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, "failed");
    EXPECT_EQ(failure->message, "The update failed. See the details below. (dfu-util exit code 74)");
    EXPECT_EQ(failure->log, "dfu-util: Something unusual happened\n");
}

TEST(FlashProgram, StopsAProgramThatOutlivesItsLimitEvenIfItWouldSucceedLater) {
    testing::LogCapture log;
    testing::FakeFlashProgram program;
    program.install("#!/bin/sh\necho 'Copying data from PC to DFU device'\nsleep 30\nexit 0\n");
    testing::EventRecorder recorder;
    auto started = std::chrono::steady_clock::now();
    // The script would exit 0 after 30 s. The 300 ms limit must still stop it and report a
    // time-out, and the 10 s bound shows it was stopped rather than waited for.
    auto failure = run_flash_program(program.folder(), "image.bin", 300ms, recorder.events());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << "the program was not stopped";
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, "timeout");
    EXPECT_EQ(failure->message, kTimeout);
    EXPECT_EQ(failure->log, "Copying data from PC to DFU device\n") << "what it wrote before is kept";
    EXPECT_THAT(log.text(), HasSubstr("[WARN] dfu-util timed out after 300ms; stopping it"));
    // A stopped program has no exit code, which the log writes as None.
    EXPECT_THAT(log.text(), HasSubstr("Flashing failed (timeout), exit code None:"));
}

TEST(FlashProgram, ReplacesInvalidUtf8InsteadOfFailing) {
    testing::FakeFlashProgram program;
    // The bytes \377\376 are not valid UTF-8 and each becomes U+FFFD, while \303\251 is a valid é.
    // The CR LF ends the first line.
    program.install("#!/bin/sh\nprintf 'Device ID 0483:ffff \\377\\376\\r\\nok \\303\\251\\n'\nexit 1\n");
    testing::EventRecorder recorder;
    auto failure = run_flash_program(program.folder(), "image.bin", 20s, recorder.events());
    ASSERT_TRUE(failure);
    EXPECT_THAT(recorder.log_lines(), ElementsAre("Device ID 0483:ffff \uFFFD\uFFFD", "ok \u00E9"));
    // The update-mode flag comes from the 0483:ffff id in the output, even though the run exits 1.
    EXPECT_TRUE(failure->in_update_mode);
}

TEST(FlashProgram, FailsToStartWithoutTheProgramOrItsFolder) {
    testing::LogCapture log;
    testing::TempDir empty;
    // With no program in the folder the run fails to start. The message carries the OS error for
    // binaries/vkt-dfu-util, and there is no output to log.
    auto missing = run_flash_program(empty.path(), "image.bin", 20s, {});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, "failed");
    EXPECT_THAT(missing->message, HasSubstr("Could not start dfu-util: "));
    EXPECT_THAT(missing->message, HasSubstr("binaries/vkt-dfu-util: No such file or directory"));
    EXPECT_EQ(missing->log, "");
    EXPECT_THAT(log.text(), HasSubstr("[ERROR] Could not start dfu-util: "));

    // The folder argument can itself be an error; its text is reported after the same prefix.
    auto unknown = run_flash_program(std::unexpected("Permission denied"), "image.bin", 20s, {});
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->message, "Could not start dfu-util: Permission denied");
}

TEST(FlashProgram, EventsThatCannotBeDeliveredDoNotStopTheRun) {
    testing::FakeFlashProgram program;
    program.install_replay("ok", {97, 0.001});
    int attempts = 0;
    // This handler throws on every event. The run must still succeed, and more than 30 attempts
    // show delivery went on after each throw.
    FlashEvents refusing([&attempts](const Json&) {
        ++attempts;
        throw std::runtime_error("the page is gone");
    });
    EXPECT_FALSE(run_flash_program(program.folder(), "image.bin", 20s, refusing));
    EXPECT_GT(attempts, 30);
}

// The flashing program the build ships, on a machine with no pedal.
TEST(FlashProgram, RealDfuUtilWithoutAPedalFindsNoPedal) {
    // With a pedal attached, dfu-util would really write this test's file into it.
    if (pedal_on_usb()) GTEST_SKIP() << "a pedal is on USB";
    // The build defines this macro as the folder where it places the shipped dfu-util.
    std::filesystem::path built = VKT_BUILT_PROGRAM_FOLDER;
    ASSERT_TRUE(std::filesystem::exists(built / kFlashProgram)) << "the build places dfu-util there";
    testing::TempDir folder;
    auto image = folder.path() / "image.bin";
    // A 1024-byte file of one repeated byte serves as the image; with no pedal present it is never
    // written.
    std::ofstream(image) << std::string(1024, '\x5a');
    testing::EventRecorder recorder;
    auto failure = run_flash_program(built, image, 60s, recorder.events());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, "noPedal") << failure->log;
    EXPECT_FALSE(failure->in_update_mode);
    EXPECT_THAT(failure->log, HasSubstr("dfu-util 0.11\n"));
    EXPECT_THAT(failure->log, HasSubstr("No DFU capable USB device available"));
}

}  // namespace
}  // namespace vkt::firmware
