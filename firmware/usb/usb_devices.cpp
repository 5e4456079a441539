/*
 * Lists USB devices by walking the sysfs device folder. Each entry whose idVendor and idProduct
 * read as hex numbers becomes a UsbDevice, with its product string and, when busnum and devnum
 * read as decimals, a device node path built from them. A missing or unreadable attribute drops
 * only that field, or that entry when it is one of the ids. Only a failure to walk the folder
 * fails the whole list. node_opens is a separate probe of whether a node opens for reading and
 * writing.
 */
#include "firmware/usb/usb_devices.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "core/expected.h"

namespace vkt::firmware {
namespace {

// A sysfs attribute's text without the line feed the kernel ends it with; nothing when it cannot be read.
std::optional<std::string> read_attribute(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream content;
    content << in.rdbuf();
    // Only a hard read error refuses the file; an empty file gives an empty string.
    if (in.bad()) return std::nullopt;
    std::string text = content.str();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

template <typename Number>
std::optional<Number> read_number(const std::filesystem::path& file, int base) {
    auto text = read_attribute(file);
    if (!text || text->empty()) return std::nullopt;
    Number value{};
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value, base);
    // The whole text has to be the number. In base 16, "0483" gives 0x483, but "0x0483", "483 "
    // and a value too large for the type are all refused.
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

}  // namespace

core::Expected<std::vector<UsbDevice>> list_usb_devices(const UsbTree& tree) {
    std::error_code error;
    std::filesystem::directory_iterator folder(tree.devices, error);
    if (error)
        return std::unexpected(fmt::format("Can't read {}: {}", tree.devices.string(), error.message()));
    std::vector<UsbDevice> devices;
    // increment with an error code is used instead of ++, so a failing step returns an error
    // instead of throwing.
    for (auto it = folder; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            return std::unexpected(fmt::format("Can't read {}: {}", tree.devices.string(), error.message()));
        const auto& entry = it->path();
        auto vendor = read_number<std::uint16_t>(entry / "idVendor", 16);
        auto product_id = read_number<std::uint16_t>(entry / "idProduct", 16);
        if (!vendor || !product_id) continue;
        UsbDevice device;
        device.entry = entry.filename().string();
        device.vendor_id = *vendor;
        device.product_id = *product_id;
        device.product = read_attribute(entry / "product");
        auto bus = read_number<unsigned>(entry / "busnum", 10);
        auto address = read_number<unsigned>(entry / "devnum", 10);
        if (bus && address)
            device.node = tree.nodes / fmt::format("{:03}", *bus) / fmt::format("{:03}", *address);
        devices.push_back(std::move(device));
    }
    // Names are compared as strings, so "1-10" comes before "1-2".
    std::sort(devices.begin(), devices.end(),
              [](const UsbDevice& a, const UsbDevice& b) { return a.entry < b.entry; });
    return devices;
}

bool node_opens(const std::filesystem::path& node) {
    // The node is opened only to test the permission, and is closed at once.
    int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace vkt::firmware
