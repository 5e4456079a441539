// The pedal's two USB identities and the checks around the switch between them: the bootloader key of a
// pedal already waiting in update mode, whether the pedal is on USB at all, and waiting for it to come
// back as a HID device after a flash.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "firmware/flash/flash_failure.h"
#include "firmware/image/firmware_image.h"
#include "firmware/usb/usb_devices.h"
#include "pedal/hid_backend.h"
#include "pedal/hid_service.h"

namespace vkt::firmware {

// In update mode the pedal keeps its vendor id (pedal::kPedalVendorId) and takes this product id.
inline constexpr std::uint16_t kUpdateModeProductId = 0xFFFF;

// The key a bootloader accepts, read from its update-mode product string.
SigningKey update_mode_key(std::string_view product);

// Before flashing: refuses ("wrongKey") an image whose key differs from that of a pedal already in update
// mode, and any image for a pedal whose key is unknown. Passes when `allow_other_key` is set, when no pedal
// is in update mode, and (with a warning in the log) when the USB devices or the product string can't be
// read.
std::optional<FlashFailure> check_update_mode_key(SigningKey image_key, bool allow_other_key,
                                                  const UsbTree& tree = {});
// The same for an image's key as its info names it: "dev", "vkt-1", "vkt-2"; anything else or nothing is
// an unknown key.
std::optional<FlashFailure> check_update_mode_key(const std::optional<std::string>& image_key,
                                                  bool allow_other_key, const UsbTree& tree = {});

// Is the pedal on USB, in either mode? Blocks; a listing that fails answers false (and is logged).
bool pedal_on_usb(const UsbTree& tree = {});

// Looks for the pedal as a HID device in normal mode at once and then every 500 ms until `timeout` has
// passed. Blocks; a failed enumeration counts as not found.
bool wait_for_pedal(pedal::HidBackend& backend, std::chrono::milliseconds timeout);

}  // namespace vkt::firmware
