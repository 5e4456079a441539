// The HID layer the pedal link talks through: hidapi on hidraw for real pedals, the simulated pedal for
// demos and tests. Every call answers a value or the library's error text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/expected.h"

namespace vkt::pedal {

struct HidDeviceInfo {
    std::uint16_t vendor_id = 0;
    std::uint16_t product_id = 0;
    std::optional<std::string> manufacturer;  // UTF-8; nothing when the device gives none
    std::optional<std::string> product;
    std::optional<std::string> serial_number;
};

// One open device. Lengths count the report id in byte 0, as hidapi does.
class HidDevice {
  public:
    virtual ~HidDevice() = default;
    virtual core::Expected<std::size_t> send_feature_report(std::span<const std::uint8_t> report) = 0;
    // `buffer[0]` holds the report id to get; answers the number of bytes the device returned.
    virtual core::Expected<std::size_t> get_feature_report(std::span<std::uint8_t> buffer) = 0;
    // Reads one input report, waiting up to `timeout_ms` (0: do not wait); 0 bytes when none came.
    virtual core::Expected<std::size_t> read_input_report(std::span<std::uint8_t> buffer, int timeout_ms) = 0;
};

// A started library context: lists devices and opens one.
class HidContext {
  public:
    virtual ~HidContext() = default;
    // Every HID interface with this vendor id, in the library's enumeration order.
    virtual std::vector<HidDeviceInfo> enumerate(std::uint16_t vendor_id) = 0;
    // Opens the first device with these ids.
    virtual core::Expected<std::unique_ptr<HidDevice>> open(std::uint16_t vendor_id,
                                                            std::uint16_t product_id) = 0;
};

class HidBackend {
  public:
    virtual ~HidBackend() = default;
    virtual core::Expected<std::unique_ptr<HidContext>> start() = 0;
};

}  // namespace vkt::pedal
