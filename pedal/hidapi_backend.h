// The real HID layer: hidapi's hidraw build.
#pragma once

#include <memory>

#include "pedal/hid_backend.h"

namespace vkt::pedal {

std::unique_ptr<HidBackend> make_hidapi_backend();

}  // namespace vkt::pedal
