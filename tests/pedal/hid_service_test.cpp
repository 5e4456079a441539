// The connection service on the simulated pedal: listing, connecting, the prologue's texts, the firmware
// update's hand-over and the broken lock.
#include <algorithm>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/expected.h"
#include "core/run_on_worker.h"
#include "pedal/hid_service.h"
#include "support/app_fixture.h"
#include "support/log_capture.h"

namespace vkt::pedal {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// 1155 and 42357 are 0x0483 and 0xA575 written in decimal, the ids the connect log prints as four
// uppercase hex digits.
const Json kPedalIds = {{"vid", 1155}, {"pid", 42357}};

// The expected text fixes the key order vid, pid, manufacturer, product, serial_number, not only
// the contents. Once the pedal is unplugged, the scan still succeeds and answers an empty array
// rather than an error.
TEST(ScanForDevices, ListsThePedalsSummaryWithItsKeysInOrder) {
    testing::AppFixture fixture;
    auto result = fixture.call("scan_for_devices");
    ASSERT_TRUE(result.ok()) << result.error_text();
    const std::string expected =
        R"json([{"vid":1155,"pid":42357,"manufacturer":"Vektorik","product":"VKT Pedals (Simulated)",)json"
        R"json("serial_number":"SIM-0001"}])json";
    EXPECT_EQ(result.value().dump(), expected);
    fixture.pedal().unplug();
    EXPECT_EQ(fixture.call("scan_for_devices").value(), Json::array());
}

TEST(ScanForDevices, AnswersAtOnceWhileACommandHoldsTheConnectionLock) {
    testing::AppFixture fixture;
    ASSERT_TRUE(fixture.call("connect_device", kPedalIds).ok());
    std::promise<void> holding, release;
    // The task keeps the connection lock inside with_connected_pedal until release is set. holding
    // tells the main thread that the lock is taken.
    auto slow_command = std::async(std::launch::async, [&] {
        return with_connected_pedal(fixture.connection(), PrologueTexts::DeviceCommand, [&](HidDevice&) {
            holding.set_value();
            release.get_future().wait();
            return core::CommandResult::success();
        });
    });
    holding.get_future().wait();
    auto scan = fixture.call_async("scan_for_devices");
    // A scan that needed the connection lock could only finish after release, so the 10 s wait
    // tells a lock-free listing from a blocked one.
    bool answered = scan.wait_for(10s) == std::future_status::ready;
    // Release comes before the ASSERT: a failing assert would otherwise leave the async task
    // blocked, and the destructor of a std::async future waits for its task, so the test would
    // hang.
    release.set_value();
    ASSERT_TRUE(answered) << "scan_for_devices waited for the connection lock";
    EXPECT_EQ(scan.get().value().size(), 1u);
    EXPECT_TRUE(slow_command.get().ok());
}

// Pedal commands wait for the pedal in a queue of their own: however many there are, they hold up no thread
// that other commands need.
TEST(PedalCommandQueue, ANonPedalCommandAnswersWhileAThousandPedalCommandsWaitBehindASlowExchange) {
    testing::AppFixture fixture;
    ASSERT_TRUE(fixture.call("connect_device", kPedalIds).ok());
    std::promise<void> holding, release;
    auto slow_exchange = std::async(std::launch::async, [&] {
        return with_connected_pedal(fixture.connection(), PrologueTexts::DeviceCommand, [&](HidDevice&) {
            holding.set_value();
            release.get_future().wait();
            return core::CommandResult::success();
        });
    });
    holding.get_future().wait();
    std::vector<std::future<core::CommandResult>> queued;
    // Odd i queues read_device_uid and even i queues read_active_curve. All 1000 wait behind the
    // held exchange.
    for (int i = 0; i < 1000; ++i)
        queued.push_back(fixture.call_async(i % 2 ? "read_device_uid" : "read_active_curve"));

    auto scan = fixture.call_async("scan_for_devices");
    auto platform = fixture.call_async("platform_info");
    // Thanks to the short-circuit &&, platform is only waited for when the scan answered in time.
    bool answered = scan.wait_for(60s) == std::future_status::ready &&
                    platform.wait_for(60s) == std::future_status::ready;
    // The count is taken while the lock is still held, so any ready pedal answer would have
    // bypassed the exchange.
    auto drained = std::count_if(queued.begin(), queued.end(), [](auto& answer) {
        return answer.wait_for(0s) == std::future_status::ready;
    });
    release.set_value();
    ASSERT_TRUE(answered) << "the other commands waited behind the queued pedal commands";
    EXPECT_EQ(drained, 0) << "no pedal command could have answered while the exchange held the pedal";
    EXPECT_EQ(scan.get().value().size(), 1u);
    EXPECT_TRUE(platform.get().ok());

    EXPECT_TRUE(slow_exchange.get().ok());
    // After release, every one of the thousand queued commands drains and succeeds, so the queue
    // drops none of them.
    for (auto& answer : queued) EXPECT_TRUE(answer.get().ok());
}

TEST(ConnectDevice, OpensThePedalAndLogsEachStep) {
    testing::LogCapture log;
    testing::AppFixture fixture;
    EXPECT_EQ(fixture.call("connect_device", kPedalIds).value(), "Connected successfully");
    EXPECT_TRUE(fixture.call("read_device_uid").ok()) << "later commands reach the opened pedal";
    auto text = log.text();
    // Each log line is matched whole: module tag, level, text and the trailing line feed.
    EXPECT_THAT(text,
                HasSubstr("[vkt_configurator_lib::hid_service][INFO] Initializing HID API to connect to "
                          "VID: 0x0483, PID: 0xA575\n"));
    EXPECT_THAT(text,
                HasSubstr("[vkt_configurator_lib::hid_service][INFO] Successfully locked and opened USB "
                          "device.\n"));
}

// After a failed reconnect, plugging the pedal back in does not restore the old connection.
// Commands report not connected, and read_live_values uses its own longer text.
TEST(ConnectDevice, AFailedOpenLeavesTheServiceNotConnectedEvenIfAPedalWasConnected) {
    testing::LogCapture log;
    testing::AppFixture fixture;
    ASSERT_TRUE(fixture.call("connect_device", kPedalIds).ok());
    fixture.pedal().unplug();
    EXPECT_EQ(fixture.call("connect_device", kPedalIds).error_text(),
              "Could not open device: No HID devices with requested VID/PID found in the system.");
    EXPECT_THAT(log.text(),
                HasSubstr("[ERROR] Could not open USB device: No HID devices with requested VID/PID"));
    fixture.pedal().plug_in();
    EXPECT_EQ(fixture.call("read_calibration", {{"slot", 1}}).error_text(), "Device not connected");
    EXPECT_EQ(fixture.call("read_live_values").error_text(),
              "Device not connected. Call connect_device first.");
}

// A failed connect leaves nothing behind that blocks the next attempt once the pedal is back.
TEST(ConnectDevice, OpensAPedalPluggedInAfterAFailedAttempt) {
    testing::AppFixture fixture;
    fixture.pedal().unplug();
    EXPECT_FALSE(fixture.call("connect_device", kPedalIds).ok());
    fixture.pedal().plug_in();
    EXPECT_TRUE(fixture.call("connect_device", kPedalIds).ok());
}

TEST(ConnectDevice, IsRefusedWhileAFirmwareUpdateRunsWithoutTouchingTheLock) {
    testing::AppFixture fixture;
    // The update flag is set before the test takes the lock itself. A connect must therefore
    // refuse on the flag alone, or the 10 s wait times out.
    ASSERT_TRUE(fixture.connection().begin_firmware_update().has_value());
    // The lock is held elsewhere: a connect that waited for it would never answer.
    auto held = fixture.connection().lock();
    auto connect = fixture.call_async("connect_device", kPedalIds);
    ASSERT_EQ(connect.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(connect.get().error_text(), "A firmware update is running");
}

TEST(ConnectDevice, IsRefusedWhenAFirmwareUpdateBeginsWhileItWaitsForTheLock) {
    testing::AppFixture fixture;
    auto& connection = fixture.connection();
    // A pedal command holds the lock: the connect has checked the flag and waits for the lock.
    auto held = connection.lock();
    ASSERT_TRUE(held);
    auto connect = fixture.call_async("connect_device", kPedalIds);
    // The 200 ms sleep gives the connect time to pass its flag check and block on the lock. This
    // is a timing assumption, not a synchronisation.
    std::this_thread::sleep_for(200ms);
    // A flash begins meanwhile: it sets the flag and waits for the lock as well.
    auto flash = std::async(std::launch::async, [&] { return connection.begin_firmware_update(); });
    auto until = std::chrono::steady_clock::now() + 10s;
    // Polls every millisecond, for at most 10 s, until the flash has set the flag, so both waiters
    // are in place before the lock is let go.
    while (!connection.update_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(connection.update_running());
    // Releasing the lock lets either waiter win it. Both orders must end in the same result.
    held.reset();

    // Whichever takes the lock first, the pedal is never opened while the flash owns it.
    ASSERT_EQ(connect.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(connect.get().error_text(), "A firmware update is running");
    ASSERT_TRUE(flash.get().has_value());
    // Even if the connect won the lock first, it must not have opened the pedal, so a later
    // command finds it not connected.
    EXPECT_EQ(fixture.call("read_device_uid").error_text(), "Device not connected");
    // Clears the flag that the flash set.
    connection.end_firmware_update();
}

TEST(ConnectDevice, ReportsAHidLibraryThatCannotStart) {
    // start() always fails. Both commands wrap the same backend text with different prefixes, and
    // the test checks the connect's failure in the log.
    class BrokenBackend : public HidBackend {
        core::Expected<std::unique_ptr<HidContext>> start() override {
            return std::unexpected("hidraw is missing");
        }
    };
    testing::LogCapture log;
    testing::AppFixture fixture(std::make_shared<BrokenBackend>());
    EXPECT_EQ(fixture.call("scan_for_devices").error_text(), "Failed to init HID: hidraw is missing");
    EXPECT_EQ(fixture.call("connect_device", kPedalIds).error_text(), "HID init failed: hidraw is missing");
    EXPECT_THAT(log.text(), HasSubstr("[ERROR] HID init failed: hidraw is missing"));
}

// One command's two failure texts: one for no connected pedal, one for a lock broken by a command
// that died holding it.
struct PrologueCase {
    const char* command;
    Json args;
    const char* not_connected;
    const char* lock_broken;
};

TEST(CommandPrologue, FailsWithEachCommandsOwnTexts) {
    std::vector<PrologueCase> cases = {
        {"read_live_values", Json::object(), "Device not connected. Call connect_device first.",
         "Failed to lock mutex"},
        {"read_device_uid", Json::object(), "Device not connected", "Failed to lock device"},
        {"write_brake_zero", {{"zeroRaw", 5}}, "Device not connected", "Failed to lock device"},
        {"set_active_preset", {{"slotId", 0}}, "Device not connected", "Failed to lock device"},
    };
    testing::AppFixture fixture;
    for (const auto& example : cases)
        EXPECT_EQ(fixture.call(example.command, example.args).error_text(), example.not_connected)
            << example.command;

    // A pedal operation that dies holding the lock breaks it; the program goes on and every later command
    // reports its lock text.
    auto died = core::run_on_worker(fixture.app().state().blocking_pool, [&]() -> core::CommandResult {
        return with_connected_pedal(
            fixture.connection(), PrologueTexts::DeviceCommand,
            [](HidDevice&) -> core::CommandResult { throw std::runtime_error("boom"); });
    });
    // Not connected: the exchange never ran, so the lock is whole. Connect and die for real.
    EXPECT_EQ(died.error_text(), "Device not connected");
    ASSERT_TRUE(fixture.call("connect_device", kPedalIds).ok());
    died = core::run_on_worker(fixture.app().state().blocking_pool, [&]() -> core::CommandResult {
        return with_connected_pedal(
            fixture.connection(), PrologueTexts::DeviceCommand,
            [](HidDevice&) -> core::CommandResult { throw std::runtime_error("boom"); });
    });
    // The exception's message is carried into the result after a fixed prefix, and the worker does
    // not rethrow it.
    EXPECT_EQ(died.error_text(), "The pedal command did not finish: boom");
    for (const auto& example : cases)
        EXPECT_EQ(fixture.call(example.command, example.args).error_text(), example.lock_broken)
            << example.command;
    // Listing still works with a broken lock.
    EXPECT_TRUE(fixture.call("scan_for_devices").ok()) << "listing takes no lock";

    // Connecting closes the pedal, opens it afresh and lets the interface read its state again: the lock is
    // whole from there on, without a restart of the program.
    EXPECT_EQ(fixture.call("connect_device", kPedalIds).value(), "Connected successfully");
    for (const auto& example : cases)
        EXPECT_NE(fixture.call(example.command, example.args).error_text(), example.lock_broken)
            << example.command;
    EXPECT_TRUE(fixture.call("read_device_uid").ok());
}

TEST(CommandPrologue, AConnectThatFailsAfterTheLockBrokeLeavesItWholeAndTheServiceNotConnected) {
    testing::AppFixture fixture;
    ASSERT_TRUE(fixture.call("connect_device", kPedalIds).ok());
    // The result is ignored; only the broken lock it leaves matters here.
    core::run_on_worker(fixture.app().state().blocking_pool, [&]() -> core::CommandResult {
        return with_connected_pedal(
            fixture.connection(), PrologueTexts::DeviceCommand,
            [](HidDevice&) -> core::CommandResult { throw std::runtime_error("boom"); });
    });
    fixture.pedal().unplug();
    // The failed open ends in not connected rather than the broken-lock text, and the next connect
    // after replugging succeeds.
    EXPECT_THAT(fixture.call("connect_device", kPedalIds).error_text(),
                StartsWith("Could not open device: "));
    EXPECT_EQ(fixture.call("read_device_uid").error_text(), "Device not connected");
    fixture.pedal().plug_in();
    EXPECT_EQ(fixture.call("connect_device", kPedalIds).value(), "Connected successfully");
}

// No pedal is connected, yet each command answers its slot error rather than "Device not
// connected", and nothing is logged. The ranges differ: calibration slots 1-10, curve slots 0-10,
// and preset names refuse 0 and 11.
TEST(CommandPrologue, ChecksSlotsBeforeThePedal) {
    testing::LogCapture log;
    testing::AppFixture fixture;
    EXPECT_EQ(fixture.call("read_calibration", {{"slot", 0}}).error_text(), "Invalid slot 0 (expected 1-10)");
    EXPECT_EQ(fixture.call("set_active_calibration", {{"slotId", 0}}).error_text(),
              "Invalid slot 0 (expected 1-10)");
    EXPECT_EQ(fixture.call("set_active_preset", {{"slotId", 11}}).error_text(),
              "Invalid curve slot 11 (expected 0-10)");
    EXPECT_EQ(fixture.call("read_preset_name", {{"slotId", 0}}).error_text(), "Invalid presetID");
    EXPECT_EQ(fixture.call("write_preset_name", {{"slotId", 11}, {"name", "x"}}).error_text(),
              "Invalid presetID");
    EXPECT_EQ(log.text(), "");
}

TEST(FirmwareUpdateHandOver, TakesThePedalAwayAndGivesItBack) {
    testing::AppFixture fixture;
    auto& connection = fixture.connection();
    ASSERT_TRUE(fixture.call("connect_device", kPedalIds).ok());

    // A second begin is refused while the flag is set. During the update, commands see no pedal
    // and a restart is refused. After end_firmware_update both a restart and a reconnect succeed.
    ASSERT_TRUE(connection.begin_firmware_update().has_value());
    EXPECT_EQ(connection.begin_firmware_update().error(), "A firmware update is already running");
    EXPECT_EQ(fixture.call("read_device_uid").error_text(), "Device not connected");
    EXPECT_FALSE(connection.try_lock_for_restart().has_value()) << "no restart while the flag is set";

    connection.end_firmware_update();
    EXPECT_TRUE(connection.try_lock_for_restart().has_value());
    EXPECT_EQ(fixture.call("connect_device", kPedalIds).value(), "Connected successfully");
}

TEST(FirmwareUpdateHandOver, FailsAndClearsTheFlagWhenTheLockIsBroken) {
    testing::AppFixture fixture;
    auto& connection = fixture.connection();
    ASSERT_TRUE(fixture.call("connect_device", kPedalIds).ok());
    core::run_on_worker(fixture.app().state().blocking_pool, [&]() -> core::CommandResult {
        return with_connected_pedal(
            connection, PrologueTexts::DeviceCommand,
            [](HidDevice&) -> core::CommandResult { throw std::runtime_error("boom"); });
    });
    // With a broken lock the hand-over fails, clears the flag it would have set, and still refuses
    // the restart.
    EXPECT_EQ(connection.begin_firmware_update().error(), "Failed to lock the device");
    EXPECT_FALSE(connection.update_running());
    EXPECT_FALSE(connection.try_lock_for_restart().has_value()) << "a broken lock refuses the restart";
}

TEST(RestartQuestion, RefusesWhileAPedalCommandHoldsTheLock) {
    testing::AppFixture fixture;
    std::promise<void> holding, release;
    auto holder = std::async(std::launch::async, [&] {
        // A plain lock() guard held on another thread is enough to refuse the restart.
        auto access = fixture.connection().lock();
        holding.set_value();
        release.get_future().wait();
    });
    holding.get_future().wait();
    EXPECT_FALSE(fixture.connection().try_lock_for_restart().has_value());
    release.set_value();
    // get() waits for the thread to end, so its guard is destroyed before the second check.
    holder.get();
    EXPECT_TRUE(fixture.connection().try_lock_for_restart().has_value());
}

}  // namespace
}  // namespace vkt::pedal
