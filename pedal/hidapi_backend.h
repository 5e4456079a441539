// The real HID layer: hidapi's hidraw build.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pedal/hid_backend.h"

namespace vkt::pedal {

std::unique_ptr<HidBackend> make_hidapi_backend();
// The hidraw nodes of every interface with these ids, as hidapi lists them.
std::vector<std::string> hidapi_device_paths(std::uint16_t vendor_id, std::uint16_t product_id);

}  // namespace vkt::pedal
