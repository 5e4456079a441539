#include "firmware/usb/update_mode.h"

#include <thread>

#include <fmt/format.h>

#include "core/logger.h"

namespace vkt::firmware {
namespace {

constexpr const char* kModule = "update_mode";
constexpr std::string_view kKey1Product = "VKT Pedals DFU (VKT key 1)";
constexpr std::string_view kKey2Product = "VKT Pedals DFU (VKT key 2)";
constexpr std::string_view kDevKeyProduct = "VKT Pedals DFU (dev key)";
constexpr std::string_view kKeyMarkerEnding = " key)";
constexpr auto kHidLookInterval = std::chrono::milliseconds(500);

FlashFailure wrong_key(SigningKey image_key, SigningKey pedal_key) {
    return {"wrongKey",
            fmt::format("This image is for pedals with {}; this pedal has {} and would keep its firmware.",
                        signing_key_name(image_key), signing_key_name(pedal_key)),
            true, "", false};
}

bool pedal_listed_as_hid(pedal::HidBackend& backend) {
    auto context = backend.start();
    if (!context) return false;
    for (const auto& device : (*context)->enumerate(pedal::kPedalVendorId)) {
        if (device.product_id == pedal::kPedalProductId) return true;
    }
    return false;
}

}  // namespace

SigningKey update_mode_key(std::string_view product) {
    // Whole-string comparisons only, each against strings of its own length, so that a longer or shorter
    // name that merely contains a known one is never taken for it.
    if (product.size() == kKey1Product.size()) {
        if (product == kKey1Product) return SigningKey::Vkt1;
        if (product == kKey2Product) return SigningKey::Vkt2;
    }
    if (product.size() == kDevKeyProduct.size() && product == kDevKeyProduct) return SigningKey::Dev;
    if (product.ends_with(kKeyMarkerEnding)) return SigningKey::Unknown;
    // Bootloaders from before the key marker all hold the development key.
    return SigningKey::Dev;
}

std::optional<FlashFailure> check_update_mode_key(SigningKey image_key, bool allow_other_key,
                                                  const UsbTree& tree) {
    if (allow_other_key) return std::nullopt;
    auto devices = list_usb_devices(tree);
    if (!devices) {
        core::log::warn(kModule, "Could not list USB devices for the update-mode key: {}", devices.error());
        return std::nullopt;
    }
    for (const auto& device : *devices) {
        if (device.vendor_id != pedal::kPedalVendorId || device.product_id != kUpdateModeProductId) continue;
        if (!device.product) {
            core::log::warn(
                kModule,
                "The product string of the pedal in update mode can't be read: its key isn't checked");
            return std::nullopt;
        }
        auto pedal_key = update_mode_key(*device.product);
        // A bootloader with a key this program doesn't know can't be matched by any image, however the
        // image itself is signed.
        if (pedal_key != SigningKey::Unknown && pedal_key == image_key) return std::nullopt;
        return wrong_key(image_key, pedal_key);
    }
    return std::nullopt;
}

std::optional<FlashFailure> check_update_mode_key(const std::optional<std::string>& image_key,
                                                  bool allow_other_key, const UsbTree& tree) {
    SigningKey key = SigningKey::Unknown;
    if (image_key == "dev") key = SigningKey::Dev;
    if (image_key == "vkt-1") key = SigningKey::Vkt1;
    if (image_key == "vkt-2") key = SigningKey::Vkt2;
    return check_update_mode_key(key, allow_other_key, tree);
}

bool pedal_on_usb(const UsbTree& tree) {
    auto devices = list_usb_devices(tree);
    if (!devices) {
        core::log::warn(kModule, "Could not list USB devices: {}", devices.error());
        return false;
    }
    for (const auto& device : *devices) {
        if (device.vendor_id == pedal::kPedalVendorId &&
            (device.product_id == pedal::kPedalProductId || device.product_id == kUpdateModeProductId))
            return true;
    }
    return false;
}

bool wait_for_pedal(pedal::HidBackend& backend, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    auto now = Clock::now();
    // A time-out beyond what the clock can hold means "wait as long as it takes", not an overflowed past.
    auto room = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
    auto deadline = timeout >= room ? Clock::time_point::max() : now + std::max(timeout, timeout.zero());
    while (true) {
        if (pedal_listed_as_hid(backend)) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kHidLookInterval);
    }
}

}  // namespace vkt::firmware
