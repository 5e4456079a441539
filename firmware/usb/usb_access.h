// USB access on Linux: the udev rule that lets the person at the computer open the pedal, whether the
// installed rule is current, whether the pedal's nodes open, the rule's installation through pkexec, and
// the terminal commands that do the same by hand. Folders are parameters so that tests can use their own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/registry.h"
#include "core/worker_pool.h"
#include "firmware/flash/flash_failure.h"
#include "firmware/usb/usb_devices.h"

namespace vkt::firmware {

inline constexpr std::string_view kRuleFileName = "70-vkt-pedals.rules";

struct RuleFolders {
    std::filesystem::path installed = "/etc/udev/rules.d";  // looked at first; where the rule is installed
    std::filesystem::path packaged = "/usr/lib/udev/rules.d";
};

// The rule file's text; every line ends with a line feed.
std::string_view rule_text();
// The script pkexec runs with /bin/sh to install the rule as root.
std::string install_script();
// The same steps as terminal commands for the user to run by hand.
std::string manual_commands();

enum class RuleState { Current, Outdated, None };
std::string_view rule_state_name(RuleState state);  // "current", "outdated", "none"
// The first rule file found decides; one that can't be read counts as outdated.
RuleState rule_state(const RuleFolders& folders = {});

struct UsbPedal {
    bool update_mode = false;
    std::optional<std::filesystem::path> node;
};
// The pedal among the USB devices: the first in normal mode, else the last in update mode.
std::optional<UsbPedal> find_usb_pedal(const std::vector<UsbDevice>& devices);

// The hidraw paths of the pedal's HID interfaces, as hidapi lists them.
std::vector<std::string> pedal_hid_paths();

// `ruleState`, `rule`, `manualCommands`, and `pedal` (null, or `mode`, `hidraw`, `usb`).
Json usb_access_status(const std::vector<std::string>& hid_paths, const UsbTree& tree = {},
                       const RuleFolders& folders = {});

// What the user is told when Linux keeps the pedal's USB node closed to the program.
std::string no_access_message();
// Before an update: "noAccess" when the pedal is on USB and its node doesn't open.
std::optional<FlashFailure> usb_access_preflight(const UsbTree& tree = {});

struct InstallResult {
    std::string outcome;  // "installed", "failed", "cancelled", "notAllowed", "noPkexec"
    std::string detail;
};
// Runs the install script as root through pkexec (found on PATH) and checks the rule state afterwards.
InstallResult install_usb_access(const RuleFolders& folders = {});
Json to_json(const InstallResult& result);

// `usb_access_status`, `usb_access_preflight`, `install_usb_access`, each run on `blocking_pool`.
void register_usb_access_commands(core::Registry& registry, core::WorkerPool& blocking_pool);

}  // namespace vkt::firmware
