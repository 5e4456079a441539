// Reading the USB device tree: devices with their ids, product strings and nodes; interfaces and entries
// without ids left out; a tree that can't be read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "firmware/usb/usb_devices.h"
#include "fixtures/usb/fake_usb_tree.h"

namespace vkt::firmware {
namespace {

using ::testing::HasSubstr;

TEST(ListUsbDevices, ReadsEachDeviceOfTheTreeInEntryOrder) {
    testing::FakeUsbTree usb;
    usb.add({"3-1", "0483", "ffff", "VKT Pedals DFU (VKT key 1)", 3, 12, true});
    usb.add({"1-2", "0483", "A575", std::nullopt, 1, 5, true});
    usb.add({"1-4", "046d", "c52b", "USB Receiver", 1, 7, true});

    auto devices = list_usb_devices(usb.tree());
    ASSERT_TRUE(devices) << devices.error();
    ASSERT_EQ(devices->size(), 4u) << "the root hub and three devices; interface entries are left out";
    const auto& pedal = devices->at(0);
    EXPECT_EQ(pedal.entry, "1-2");
    EXPECT_EQ(pedal.vendor_id, 0x0483);
    EXPECT_EQ(pedal.product_id, 0xA575) << "ids in either case";
    EXPECT_EQ(pedal.product, std::nullopt) << "no product file";
    EXPECT_EQ(pedal.node, usb.nodes() / "001" / "005");
    EXPECT_EQ(devices->at(1).entry, "1-4");
    const auto& update_mode = devices->at(2);
    EXPECT_EQ(update_mode.product, "VKT Pedals DFU (VKT key 1)") << "without the kernel's line feed";
    EXPECT_EQ(update_mode.node, usb.nodes() / "003" / "012");
    EXPECT_EQ(devices->at(3).entry, "usb1");
}

TEST(ListUsbDevices, FailsOnlyWhenTheTreeCannotBeRead) {
    testing::FakeUsbTree usb;
    auto missing = list_usb_devices({usb.devices() / "nowhere", usb.nodes()});
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error(), HasSubstr("No such file or directory"));

    // An entry with an id that isn't a hexadecimal number is no device.
    usb.add({"1-3", "zz83", "a575", "odd", 1, 9, true});
    auto devices = list_usb_devices(usb.tree());
    ASSERT_TRUE(devices);
    EXPECT_EQ(devices->size(), 1u);
}

TEST(NodeOpens, TellsAnOpenableNodeFromAMissingOne) {
    testing::FakeUsbTree usb;
    usb.add_normal_mode_pedal();
    EXPECT_TRUE(node_opens(usb.node_path(1, 5)));
    EXPECT_FALSE(node_opens(usb.node_path(1, 6)));
    EXPECT_FALSE(node_opens(usb.nodes())) << "a folder is not a device node";
}

}  // namespace
}  // namespace vkt::firmware
