// USB drivers for the pedal's DFU interfaces. Windows needs WinUSB installed for them; on Linux the USB
// access rule takes that place, so the status always says that nothing is needed and nothing is installed.
#pragma once

#include <string>

#include "core/json.h"
#include "core/registry.h"

namespace vkt::firmware {

struct DriverStatus {
    bool needed = false;
    bool runtime = true;      // the normal-mode DFU interface has its driver
    bool update_mode = true;  // the update-mode device has its driver
};

DriverStatus usb_driver_status();
// Object `needed`, `runtime`, `updateMode`.
Json to_json(const DriverStatus& status);

// `check_usb_drivers`, `install_usb_drivers` (answers the status and sends no event) and
// `install_winusb_driver` (refuses).
void register_usb_driver_commands(core::Registry& registry);

}  // namespace vkt::firmware
