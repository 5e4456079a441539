// Whether the pedal's nodes open, as the status and the preflight report it.
#include "firmware/usb/usb_access.h"

#include <algorithm>

#include "firmware/usb/update_mode.h"

namespace vkt::firmware {
namespace {

std::optional<UsbPedal> usb_pedal(const UsbTree& tree) {
    // A tree that can't be read answers as a pedal that isn't there: nothing here can be refused for it.
    auto devices = list_usb_devices(tree);
    if (!devices) return std::nullopt;
    return find_usb_pedal(*devices);
}

// False both when the pedal has no node path and when its node doesn't open.
bool usb_node_opens(const UsbPedal& pedal) {
    return pedal.node && node_opens(*pedal.node);
}

}  // namespace

// A normal-mode pedal is returned at once. Each update-mode match replaces the previous one, so
// the last one listed is kept unless a normal-mode pedal turns up.
std::optional<UsbPedal> find_usb_pedal(const std::vector<UsbDevice>& devices) {
    std::optional<UsbPedal> found;
    for (const auto& device : devices) {
        if (device.vendor_id != pedal::kPedalVendorId) continue;
        if (device.product_id == pedal::kPedalProductId) return UsbPedal{false, device.node};
        if (device.product_id == kUpdateModeProductId) found = UsbPedal{true, device.node};
    }
    return found;
}

Json usb_access_status(const std::vector<std::string>& hid_paths, const UsbTree& tree,
                       const RuleFolders& folders) {
    Json pedal_json = nullptr;
    if (auto pedal = usb_pedal(tree)) {
        pedal_json = Json::object();
        pedal_json["mode"] = pedal->update_mode ? "update" : "normal";
        // In update mode hidraw is null rather than false. In normal mode it is true only when at
        // least one HID path is given and every one of them opens.
        if (pedal->update_mode) {
            pedal_json["hidraw"] = nullptr;
        } else {
            pedal_json["hidraw"] =
                !hid_paths.empty() && std::all_of(hid_paths.begin(), hid_paths.end(),
                                                  [](const std::string& path) { return node_opens(path); });
        }
        pedal_json["usb"] = usb_node_opens(*pedal);
    }
    Json status = Json::object();
    // The rule fields are filled whether or not a pedal is found, and `pedal` stays null when none
    // is.
    status["ruleState"] = rule_state_name(rule_state(folders));
    status["rule"] = rule_text();
    status["manualCommands"] = manual_commands();
    status["pedal"] = std::move(pedal_json);
    return status;
}

std::string no_access_message() {
    return "Linux doesn't let the app open the pedal for the update. Click \"Allow access to the pedal\" "
           "under "
           "Hardware Tools \u2192 USB access on this page, then try again.";
}

std::optional<FlashFailure> usb_access_preflight(const UsbTree& tree) {
    auto pedal = usb_pedal(tree);
    // No pedal, or a USB tree that can't be read, passes the preflight. Only a found pedal whose
    // node is missing or doesn't open is refused.
    if (!pedal || usb_node_opens(*pedal)) return std::nullopt;
    return FlashFailure{"noAccess", no_access_message(), false, "", false};
}

Json to_json(const InstallResult& result) {
    Json json = Json::object();
    // The outcome and detail are copied as they stand, with no check against the listed outcome
    // names.
    json["outcome"] = result.outcome;
    json["detail"] = result.detail;
    return json;
}

}  // namespace vkt::firmware
