// The real hidapi build: it starts, lists and refuses to open a pedal that is not there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pedal/hid_service.h"
#include "pedal/hidapi_backend.h"

namespace vkt::pedal {
namespace {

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

}  // namespace
}  // namespace vkt::pedal
