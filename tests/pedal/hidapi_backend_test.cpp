// The real hidapi build: it starts, lists and refuses to open a pedal that is not there, also when many
// threads reach it at once.
#include <future>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pedal/hid_service.h"
#include "pedal/hidapi_backend.h"
#include "support/app_fixture.h"

namespace vkt::pedal {
namespace {

const Json kPedalIds = {{"vid", 1155}, {"pid", 42357}};

bool pedal_vendor_device_present(HidBackend& backend) {
    auto listed = scan_for_devices(backend);
    return !listed.ok() || !listed.value().empty();
}

TEST(HidapiBackend, ListsOnlyTheVendorsDevicesAndReportsAMissingPedalWithTheLibrarysText) {
    auto backend = make_hidapi_backend();
    auto listed = scan_for_devices(*backend);
    ASSERT_TRUE(listed.ok()) << listed.error_text();
    for (const auto& device : listed.value()) EXPECT_EQ(device["vid"], 1155);

    if (!listed.value().empty()) GTEST_SKIP() << "a device of the pedal's vendor is plugged in here";
    ConnectionState connection(std::move(backend));
    auto result = connect_device(connection, kPedalVendorId, kPedalProductId);
    EXPECT_THAT(result.error_text(), ::testing::StartsWith("Could not open device: "));
    EXPECT_GT(result.error_text().size(), std::string("Could not open device: ").size());
}

// hidapi keeps one error text for the whole library, which starting it, listing, opening and reading it
// free and replace. Every command that reaches the library runs here at once, thousands of times: the
// interface's scans and connects, the USB access status and the wait for the pedal after a flash. Without
// one lock around the library this ends in "double free or corruption" within a few rounds.
TEST(HidapiBackend, ThousandsOfOverlappingScansAndConnectsLeaveTheLibraryWhole) {
    std::shared_ptr<HidBackend> backend = make_hidapi_backend();
    if (pedal_vendor_device_present(*backend))
        GTEST_SKIP() << "a device of the pedal's vendor is plugged in here";
    testing::AppFixture fixture(backend);
    const std::string missing_pedal = fixture.call("connect_device", kPedalIds).error_text();
    ASSERT_THAT(missing_pedal, ::testing::StartsWith("Could not open device: "));

    const std::pair<const char*, Json> calls[] = {
        {"scan_for_devices", Json::object()},   {"connect_device", kPedalIds},
        {"scan_for_devices", Json::object()},   {"usb_access_status", Json::object()},
        {"wait_for_pedal", {{"timeoutMs", 0}}},
    };
    constexpr int kRounds = 200;
    constexpr int kInFlight = 20;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::pair<std::string, std::future<core::CommandResult>>> answers;
        for (int i = 0; i < kInFlight; ++i) {
            const auto& [name, args] = calls[(round + i) % std::size(calls)];
            answers.emplace_back(name, fixture.call_async(name, args));
        }
        for (auto& [name, answer] : answers) {
            auto result = answer.get();
            if (name == "connect_device") {
                ASSERT_EQ(result.error_text(), missing_pedal) << "round " << round;
            } else if (name == "scan_for_devices") {
                ASSERT_EQ(result.value(), Json::array()) << "round " << round;
            } else if (name == "wait_for_pedal") {
                ASSERT_EQ(result.value(), false) << "round " << round;
            } else {
                ASSERT_TRUE(result.ok()) << name << ": " << result.error_text();
            }
        }
    }
}

}  // namespace
}  // namespace vkt::pedal
