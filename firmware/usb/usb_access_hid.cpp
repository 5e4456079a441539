// The pedal's hidraw nodes come from hidapi itself, which knows which nodes are the pedal's interfaces.
#include "firmware/usb/usb_access.h"
#include "pedal/hid_service.h"
#include "pedal/hidapi_backend.h"

namespace vkt::firmware {

std::vector<std::string> pedal_hid_paths() {
    return pedal::hidapi_device_paths(pedal::kPedalVendorId, pedal::kPedalProductId);
}

}  // namespace vkt::firmware
