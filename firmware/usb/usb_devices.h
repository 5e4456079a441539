// The Linux USB device tree: every USB device with its ids, its product string and its device node, read
// from sysfs. The folders are parameters so that tests can hand in a tree of their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/expected.h"

namespace vkt::firmware {

struct UsbTree {
    std::filesystem::path devices = "/sys/bus/usb/devices";
    std::filesystem::path nodes = "/dev/bus/usb";
};

struct UsbDevice {
    std::string entry;  // the device's folder name in the tree, such as "1-2"
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::optional<std::string> product;         // nothing when it cannot be read
    std::optional<std::filesystem::path> node;  // "{nodes}/{busnum:03}/{devnum:03}", when both are known
};

// Every USB device of the tree, in the order of their folder names (interfaces and hubs without ids are
// left out). Fails only when the tree itself cannot be read.
core::Expected<std::vector<UsbDevice>> list_usb_devices(const UsbTree& tree = {});

// Can this device node be opened for reading and writing?
bool node_opens(const std::filesystem::path& node);

}  // namespace vkt::firmware
