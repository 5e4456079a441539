#include "firmware/usb/usb_drivers.h"

namespace vkt::firmware {

DriverStatus usb_driver_status() {
    return {};
}

Json to_json(const DriverStatus& status) {
    Json json = Json::object();
    json["needed"] = status.needed;
    json["runtime"] = status.runtime;
    json["updateMode"] = status.update_mode;
    return json;
}

void register_usb_driver_commands(core::Registry& registry) {
    using core::ArgType;
    using core::CommandResult;
    // Linux needs no drivers: the status is a constant. (The installs stay on the shared lane: on a system
    // that installs drivers they do work.)
    registry.add(
        "check_usb_drivers", {},
        [](const Json&, core::CommandContext&) {
            return CommandResult::success(to_json(usb_driver_status()));
        },
        core::Lane::Inline);
    registry.add("install_usb_drivers", {{"reinstall", ArgType::boolean()}, {"onEvent", ArgType::channel()}},
                 [](const Json&, core::CommandContext&) {
                     return CommandResult::success(to_json(usb_driver_status()));
                 });
    registry.add("install_winusb_driver", {}, [](const Json&, core::CommandContext&) {
        return CommandResult::failure("Drivers are only installed on Windows.");
    });
}

}  // namespace vkt::firmware
