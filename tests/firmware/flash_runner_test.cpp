// `flash_firmware` on the whole core with the simulated pedal and a stand-in flashing program: the checks
// before anything runs, the update-running flag, the hand-over of the pedal, the finishing-stage rule, and
// the single retry with its merged log.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/sha256.h"
#include "firmware/fake_flash_program.h"
#include "firmware/flash/flash_runner.h"
#include "firmware/flash/simulated_flashing.h"
#include "fixtures/usb/fake_usb_tree.h"
#include "support/app_fixture.h"
#include "support/log_capture.h"

namespace vkt::firmware {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace std::chrono_literals;

// Vendor and product ids sent to connect_device, both before a flash and when reconnecting after
// the simulated pedal restarts.
const Json kPedalIds = {{"vid", 1155}, {"pid", 42357}};
// The exact line the runner logs before its second run; tests search for it followed by a newline
// to split a merged log into the first and second run.
const std::string kRetryLine = "Writing broke off. Running dfu-util once more.";
// The last log event when the flashing program failed after its download finished; tests compare
// it with the final log line to show that the runner left the outcome to the version check instead
// of reporting a failure.
const std::string kVersionCheckLine =
    "dfu-util reported an error after the download was done. Checking whether the pedal installed the "
    "firmware.";

// Each test gets a fresh app, a folder with an installable flashing program, a USB tree and an
// event recorder. Members are built in declaration order, so program must come before image, which
// is built from program.folder().
class FlashFirmware : public ::testing::Test {
  public:
    // Declared first, so it exists before the app fixture is built and outlives it when the test
    // is torn down.
    testing::LogCapture log;
    testing::AppFixture fixture;
    testing::FakeFlashProgram program;
    testing::FakeUsbTree usb;
    testing::EventRecorder recorder;
    std::filesystem::path image = program.folder() / "vektorik-pedal-1.4.0-0123456789ab.bin";
    std::string image_bytes = std::string(4096, '\x42');
    ImageInfo info;

    // Every test starts with the image already recorded as verified, so a test only arranges what
    // differs from a good flash.
    void SetUp() override { verify_image(); }

    // As a download leaves it: the file saved and its image info recorded under its path.
    void verify_image() {
        // Path and bytes are reset here because the table-driven refusal test changes them in each
        // case and calls this again between cases.
        image = program.folder() / "vektorik-pedal-1.4.0-0123456789ab.bin";
        image_bytes = std::string(4096, '\x42');
        // trunc makes the file hold exactly these 4096 bytes again, even after a case removed it
        // or wrote into it.
        std::ofstream(image, std::ios::binary | std::ios::trunc) << image_bytes;
        info.version = "1.4.0";
        info.size = image_bytes.size();
        info.sha256 = core::sha256_hex(image_bytes);
        info.signing_key = SigningKey::Vkt1;
        // The record is keyed by path; the runner compares the file on disk against this size and
        // hash and refuses when it differs.
        ASSERT_TRUE(state().firmware.record_verified(image, info));
    }

    core::AppState& state() { return fixture.app().state(); }
    // Built fresh on each call from the same app state, so two flashes in one test share the
    // connection and its update-running flag.
    FlashContext flashing() { return {state().firmware, state().connection, state().blocking_pool}; }

    FlashSettings settings() const {
        FlashSettings settings;
        settings.program_folder = program.folder();
        // Both run limits are far longer than any script here runs, so a timeout never decides a
        // case.
        settings.first_run_limit = 20s;
        settings.second_run_limit = 20s;
        // These are the waits between look-ups for the pedal before a second run. The largest is
        // 300 ms, the figure that both the "didn't come back on USB within 300ms" warning and the
        // elapsed-time check in SecondRunOutcomes expect.
        settings.retry_waits = {20ms, 300ms, 20ms, 20ms};
        // Tests add an update-mode pedal with a chosen descriptor text to this tree; the runner
        // reads the key from it and uses it to decide whether a retry is allowed.
        settings.usb_tree = usb.tree();
        return settings;
    }

    // allow_other_key lets the flash go ahead even when the pedal in update mode reports a
    // different key from the image.
    std::optional<FlashFailure> flash(bool allow_other_key = false) {
        return flash_firmware(flashing(), {image, allow_other_key}, recorder.events(), settings());
    }
};

TEST_F(FlashFirmware, RefusesBeforeRunningAnythingAFileThatIsNotTheCheckedImage) {
    // in_update_mode is the flag the failure must carry; only the wrong-key case has a pedal in
    // update mode on the tree.
    struct Case {
        const char* what;
        std::function<void(FlashFirmware&)> arrange;
        std::string code;
        std::string message;
        bool in_update_mode;
    };
    const Case cases[] = {
        {"a path the download never recorded",
         [](FlashFirmware& test) { test.image = test.program.folder() / "elsewhere.bin"; }, "notVerified",
         "This image wasn't checked first", false},
        {"one byte changed after the check",
         [](FlashFirmware& test) {
             // Flipping one bit at offset 100 keeps the size at 4096, so only the hash comparison
             // can catch the change.
             test.image_bytes[100] ^= 1;
             std::ofstream(test.image, std::ios::binary) << test.image_bytes;
         },
         "notVerified", "The image file changed after it was checked", false},
        {"a file that can no longer be read",
         [](FlashFirmware& test) { std::filesystem::remove(test.image); }, "notVerified",
         "Could not read the image: No such file or directory", false},
        {"a pedal in update mode with another key",
         [](FlashFirmware& test) { test.usb.add_update_mode_pedal("VKT Pedals DFU (VKT key 2)"); },
         "wrongKey",
         "This image is for pedals with VKT key 1; this pedal has VKT key 2 and would keep its firmware.",
         true},
    };
    // For each case: arrange, then flash, then check that the refusal came before any run and left
    // the flag clear. verify_image then restores a checked image for the next case. The pedal
    // added by the last case stays on the tree, but no case follows it.
    for (const auto& c : cases) {
        c.arrange(*this);
        auto failure = flash();
        ASSERT_TRUE(failure) << c.what;
        EXPECT_EQ(failure->code, c.code) << c.what;
        EXPECT_EQ(failure->message, c.message) << c.what;
        EXPECT_EQ(failure->in_update_mode, c.in_update_mode) << c.what;
        // The log is empty because no flashing program ran.
        EXPECT_EQ(failure->log, "") << c.what;
        EXPECT_EQ(program.runs(), 0) << c.what;
        EXPECT_FALSE(firmware_update_running(state().connection)) << c.what;
        verify_image();
    }
}

// Another process of the user may replace the file between the check and the moment the flashing program
// opens it; what is flashed is still the checked bytes, and nobody can write into them.
TEST_F(FlashFirmware, FlashesTheCheckedBytesEvenIfTheFileIsSwappedAfterTheCheck) {
    // flashed receives whatever the script could read through the path it was given; wrote exists
    // only if the script managed to append to that path.
    auto flashed = program.folder() / "flashed.bin";
    auto wrote = program.folder() / "wrote";
    // The script keeps its last argument in $image through an empty loop. It then overwrites the
    // original file with other bytes, tries to append through $image, copies what $image holds and
    // reports a finished download.
    program.install(fmt::format(R"(#!/bin/sh
{counter}for image; do :; done
printf 'swapped' > '{path}'
printf 'x' 2>/dev/null >> "$image" && touch '{wrote}'
cat "$image" > '{flashed}'
echo 'Download done.'
)",
                                fmt::arg("counter", program.sh_run_counter()),
                                fmt::arg("path", image.string()), fmt::arg("wrote", wrote.string()),
                                fmt::arg("flashed", flashed.string())));
    // The script exits 0 after printing its download line, so the flash reports no failure.
    EXPECT_FALSE(flash());
    ASSERT_EQ(program.runs(), 1);
    std::ifstream file(flashed, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Even though the original file was overwritten before the read, the script read the checked
    // bytes, so it was not given the original path to read from.
    EXPECT_EQ(bytes, image_bytes) << "the flashing program read what was checked";
    EXPECT_FALSE(std::filesystem::exists(wrote)) << "the flashing program could write into the image";
    // The log names the original image path, not the path handed to the program.
    EXPECT_THAT(log.text(), HasSubstr(fmt::format("Flashing firmware 1.4.0 ({},", image.string())));
}

TEST_F(FlashFirmware, SkipsTheKeyCheckWhenAskedTo) {
    // The pedal reports key 2 while the image was recorded with key 1, which refuses the flash
    // unless the check is skipped.
    usb.add_update_mode_pedal("VKT Pedals DFU (VKT key 2)");
    program.install_replay("dfumode");
    EXPECT_FALSE(flash(/*allow_other_key=*/true));
    EXPECT_EQ(program.runs(), 1);
}

TEST_F(FlashFirmware, OwnsThePedalForTheWholeRunAndGivesItBackClosed) {
    // Connecting first leaves an open pedal handle that the flash must take over.
    ASSERT_TRUE(fixture.call("connect_device", kPedalIds).ok());
    program.install_replay("ok");
    bool running_during_flash = false;
    // This callback runs for events during the flash, so the flag sampled here shows the flag was
    // set while the program ran.
    FlashEvents watching(
        [&](const Json&) { running_during_flash = firmware_update_running(state().connection); });

    EXPECT_FALSE(flash_firmware(flashing(), {image, false}, watching, settings()));
    EXPECT_TRUE(running_during_flash);
    EXPECT_FALSE(firmware_update_running(state().connection));
    // After the flash the app has no open handle, so a pedal command reports "Device not
    // connected".
    EXPECT_EQ(fixture.call("read_device_uid").error_text(), "Device not connected")
        << "the handle was closed";
    EXPECT_THAT(log.text(), HasSubstr(fmt::format("[INFO] Flashing firmware 1.4.0 ({}, sha256 {})",
                                                  image.string(), info.sha256)));
}

TEST_F(FlashFirmware, RefusesASecondFlashWhileOneRuns) {
    // The sleep of 2 s keeps the first flash running while the second one is tried.
    program.install("#!/bin/sh\n" + program.sh_run_counter() +
                    "echo 'Opening DFU capable USB device...'\nsleep 2\nexit 0\n");
    auto first = std::async(std::launch::async, [this] { return flash(); });
    // The test polls for the flag for up to 10 s instead of sleeping a fixed time, so it works on
    // a slow machine without waiting longer than needed.
    auto until = std::chrono::steady_clock::now() + 10s;
    while (!firmware_update_running(state().connection) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(firmware_update_running(state().connection));

    testing::EventRecorder second_events;
    // The second call must fail with busy without running anything and without clearing the first
    // flash's flag.
    auto second = flash_firmware(flashing(), {image, false}, second_events.events(), settings());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->code, "busy");
    EXPECT_EQ(second->message, "A firmware update is already running");
    EXPECT_EQ(second->log, "");
    EXPECT_TRUE(firmware_update_running(state().connection)) << "the running flash keeps its claim";

    // get() waits for the first flash to finish; one run in total shows that the second call never
    // started the program.
    EXPECT_FALSE(first.get());
    EXPECT_EQ(program.runs(), 1);
    EXPECT_FALSE(firmware_update_running(state().connection));
}

TEST_F(FlashFirmware, ClearsTheFlagWhenTheDeviceLockFails) {
    // A pedal command that died holding the lock has broken it.
    {
        // The guard is moved into a local that the throw destroys, as a command dying mid-exchange
        // would. After that the runner's own attempt to lock fails.
        auto access = state().connection.lock();
        ASSERT_TRUE(access);
        try {
            auto held = std::move(*access);
            throw std::runtime_error("died mid-exchange");
        } catch (const std::runtime_error&) {
        }
    }
    program.install_replay("ok");
    auto failure = flash();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, "failed");
    EXPECT_EQ(failure->message, "Failed to lock the device");
    // Locking fails before any run, and the flag the runner had set is cleared again.
    EXPECT_EQ(program.runs(), 0);
    EXPECT_FALSE(firmware_update_running(state().connection));
}

TEST_F(FlashFirmware, LeavesAFailureAfterTheDownloadToTheVersionCheck) {
    // This replay fails only after its download has finished, the case the runner hands to the
    // version check.
    program.install_replay("waitreset");
    EXPECT_FALSE(flash());
    EXPECT_EQ(program.runs(), 1);
    // A failure after the download is not a reason to run again.
    EXPECT_THAT(recorder.of_kind("retry"), IsEmpty());
    EXPECT_EQ(recorder.log_lines().back(), kVersionCheckLine);
    EXPECT_THAT(log.text(), HasSubstr("[WARN] dfu-util failed after the download was done; the version check "
                                      "decides (FLASH-16.6)"));
    EXPECT_FALSE(firmware_update_running(state().connection));
}

TEST_F(FlashFirmware, ReturnsOtherFailuresOfTheFirstRunAsTheyAre) {
    struct Case {
        const char* what;
        std::string script;
        std::string code;
    };
    // The first case breaks off while writing, but no update-mode pedal is on the tree, so there
    // is no retry and the code is writeFailed. The second loses the device after the detach, which
    // gives updateModeDriver.
    const Case cases[] = {
        {"writing broke off, but the pedal was never seen in update mode",
         "echo 'Copying data from PC to DFU device'\nexit 74\n", "writeFailed"},
        {"lost after the detach",
         "echo 'Device will detach and reattach...'\necho 'dfu-util: Lost device after RESET?' >&2\nexit "
         "74\n",
         "updateModeDriver"},
    };
    for (const auto& c : cases) {
        // A separate program per case, so runs() counts only this case's runs.
        testing::FakeFlashProgram own;
        own.install("#!/bin/sh\n" + own.sh_run_counter() + c.script);
        auto own_settings = settings();
        own_settings.program_folder = own.folder();
        auto failure = flash_firmware(flashing(), {image, false}, recorder.events(), own_settings);
        ASSERT_TRUE(failure) << c.what;
        EXPECT_EQ(failure->code, c.code) << c.what;
        // The failure log has no retry line because there was only one run.
        EXPECT_THAT(failure->log, Not(HasSubstr(kRetryLine))) << c.what;
        EXPECT_EQ(own.runs(), 1) << c.what;
    }
    EXPECT_THAT(recorder.of_kind("retry"), IsEmpty());
    EXPECT_FALSE(firmware_update_running(state().connection));
}

TEST_F(FlashFirmware, RunsOnceMoreWhenWritingBrokeOffInUpdateMode) {
    // A key-1 pedal in update mode is on the tree, which is what lets a write failure lead to a
    // second run; the second replay then succeeds.
    usb.add_update_mode_pedal("VKT Pedals DFU (VKT key 1)");
    program.install_replays({"writefail", "dfumode"});
    EXPECT_FALSE(flash());
    EXPECT_EQ(program.runs(), 2);
    EXPECT_EQ(recorder.of_kind("retry").size(), 1u);
    // The retry event, then its log line, then the second run's events.
    auto all = recorder.all();
    // The retry event is matched exactly, as an object holding only its kind.
    auto retry = std::find(all.begin(), all.end(), Json{{"kind", "retry"}});
    ASSERT_NE(retry, all.end());
    // The test checks that an element follows the retry event before reading it.
    ASSERT_NE(retry + 1, all.end());
    EXPECT_EQ(*(retry + 1), (Json{{"kind", "log"}, {"line", kRetryLine}}));
    // Progress ends at 100 after the successful second run.
    EXPECT_EQ(recorder.percents().back(), 100);
    auto text = log.text();
    EXPECT_THAT(
        text,
        HasSubstr("[WARN] Writing broke off with the pedal in update mode; running dfu-util once more"));
    // The pedal was already on USB, so there was no wait before the second run.
    EXPECT_THAT(text, Not(HasSubstr("didn't come back on USB")));
    EXPECT_FALSE(firmware_update_running(state().connection));
}

// No pedal is on the tree, so after the first run's write failure the look-ups give up and the
// second run starts anyway. The cases check each kind of ending for that second run.
TEST_F(FlashFirmware, SecondRunOutcomes) {
    struct Case {
        std::string second;
        std::optional<std::string> code;  // nothing: success
        std::string warning;
    };
    const Case cases[] = {
        {"unplug", "writeFailed", ""},
        {"none", "noPedal", ""},
        {"waitreset", std::nullopt,
         "[WARN] The second dfu-util run failed after the download was done; the version check decides "
         "(FLASH-16.6)"},
    };
    for (const auto& c : cases) {
        testing::FakeFlashProgram own;
        own.install_replays({"writefail", c.second});
        auto own_settings = settings();
        own_settings.program_folder = own.folder();
        testing::EventRecorder events;
        // No pedal comes back on USB: the second run starts anyway when the look-ups give up.
        auto started = std::chrono::steady_clock::now();
        auto failure = flash_firmware(flashing(), {image, false}, events.events(), own_settings);
        // The look-ups cannot give up before the 300 ms wait has passed, so the flash takes at
        // least that long.
        EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms) << c.second;
        EXPECT_EQ(own.runs(), 2) << c.second;
        EXPECT_EQ(events.of_kind("retry").size(), 1u) << c.second;
        EXPECT_EQ(failure.has_value(), c.code.has_value()) << c.second;
        if (failure) {
            EXPECT_EQ(failure->code, *c.code) << c.second;
            // The first run's log, the retry line, then the second run's log.
            auto first_end = failure->log.find(kRetryLine + "\n");
            ASSERT_NE(first_end, std::string::npos) << c.second;
            EXPECT_THAT(failure->log.substr(0, first_end), HasSubstr("Device is unable to write memory\n"));
            EXPECT_THAT(failure->log.substr(first_end + kRetryLine.size() + 1),
                        ::testing::StartsWith("dfu-util 0.11\n"));
        } else {
            // When the second run fails after its download, the runner again defers to the version
            // check instead of failing.
            EXPECT_EQ(events.log_lines().back(), kVersionCheckLine);
            EXPECT_THAT(log.text(), HasSubstr(c.warning));
        }
        EXPECT_FALSE(firmware_update_running(state().connection)) << c.second;
    }
    // The warning about the missing pedal is logged during the cases, before the second runs
    // start.
    EXPECT_THAT(log.text(),
                HasSubstr("[WARN] The pedal didn't come back on USB within 300ms; running dfu-util anyway"));
}

// The simulated pedal: the same runner, with its own flashing program, and the pedal playing the bootloader.
class SimulatedFlash : public FlashFirmware {
  public:
    // A program folder built from kSimulatedFlashProgram, separate from the fixture's program.
    testing::FakeFlashProgram stand_in{kSimulatedFlashProgram};

    FlashSettings simulated_settings() {
        auto own = settings();
        own.program_folder = stand_in.folder();
        // With simulated set, the runner uses this folder's program together with the app's
        // connection backend. The first simulated test shows the fixture's own program then never
        // runs.
        own.simulated = simulated_flashing_for(state().connection.backend(), 50ms);
        return own;
    }

    // The firmware the pedal reports once it is back as a HID device.
    Json firmware_after_restart() {
        // Waits up to 5 s for the restarted pedal, then reconnects it and reads its firmware info.
        EXPECT_TRUE(fixture.call("wait_for_pedal", {{"timeoutMs", 5000}}).value().get<bool>());
        EXPECT_TRUE(fixture.call("connect_device", kPedalIds).ok());
        return fixture.call("read_firmware_info").value();
    }
};

TEST_F(SimulatedFlash, RunsItsOwnFlashingProgramAndComesBackWithTheImageItTook) {
    // Recording the info again with a build id lets the test see that same id reported after the
    // restart.
    info.build_id = "b7e01d40";
    ASSERT_TRUE(state().firmware.record_verified(image, info));
    ASSERT_TRUE(fixture.call("connect_device", kPedalIds).ok());
    stand_in.install_replay("ok");
    // The fixture's program is installed as well, so any run of it would show up in
    // program.runs().
    program.install_replay("none");

    EXPECT_FALSE(flash_firmware(flashing(), {image, false}, recorder.events(), simulated_settings()));
    EXPECT_EQ(stand_in.runs(), 1);
    EXPECT_EQ(program.runs(), 0) << "the real flashing program never runs for the simulated pedal";
    // It reads the checked bytes through the sealed copy, as the real program does.
    EXPECT_THAT(stand_in.arguments(),
                ElementsAre("-d", "0483:a575,0483:ffff", "-a", "0", "-D", ::testing::StartsWith("/dev/fd/")));
    EXPECT_EQ(recorder.percents().back(), 100);
    // Right after the flash the pedal is not plugged in, because it restarts before it returns.
    EXPECT_FALSE(fixture.pedal().plugged_in()) << "it restarts first";

    auto firmware = firmware_after_restart();
    EXPECT_EQ(firmware.at("major"), 1);
    EXPECT_EQ(firmware.at("minor"), 4);
    EXPECT_EQ(firmware.at("buildId"), "b7e01d40");
}

TEST_F(SimulatedFlash, KeepsItsFirmwareForAnotherKeyOrAFailedRun) {
    struct Case {
        const char* what;
        SigningKey key;
        std::vector<std::string> runs;
    };
    const Case cases[] = {
        {"an image for another key", SigningKey::Vkt2, {"ok"}},
        {"writing broke off twice", SigningKey::Vkt1, {"writefail", "writefail"}},
    };
    for (const auto& c : cases) {
        info.signing_key = c.key;
        // The record is replaced with the case's key before the flash, so the key check sees that
        // key.
        ASSERT_TRUE(state().firmware.record_verified(image, info));
        testing::FakeFlashProgram own{kSimulatedFlashProgram};
        own.install_replays(c.runs);
        auto own_settings = simulated_settings();
        own_settings.program_folder = own.folder();
        // The result is ignored; the test only checks the runs and the firmware reported
        // afterwards.
        flash_firmware(flashing(), {image, false}, recorder.events(), own_settings);
        EXPECT_EQ(own.runs(), static_cast<int>(c.runs.size())) << c.what;
        auto firmware = firmware_after_restart();
        EXPECT_EQ(firmware.at("minor"), 2) << c.what;
        EXPECT_EQ(firmware.at("buildId"), "sim12345") << c.what;
    }
    // In update mode the pedal is on USB at once: the second run needs no long look for it.
    EXPECT_THAT(log.text(), Not(HasSubstr("didn't come back on USB")));
}

TEST_F(FlashFirmware, CommandAnswersWithTheFailureObject) {
    // The path was never recorded, so the command answers with a notVerified failure.
    auto answer = fixture.call("flash_firmware", {{"path", (program.folder() / "unknown.bin").string()},
                                                  {"allowOtherKey", false},
                                                  {"onEvent", {{"__channel__", 4}}}});
    ASSERT_FALSE(answer.ok());
    // The failure is serialized with camelCase field names and in this field order, and its log is
    // empty because nothing ran.
    EXPECT_EQ(
        answer.value().dump(),
        R"({"code":"notVerified","message":"This image wasn't checked first","inUpdateMode":false,"log":""})");
}

}  // namespace
}  // namespace vkt::firmware
