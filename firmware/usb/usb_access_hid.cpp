// The pedal's hidraw nodes come from hidapi itself, which knows which nodes are the pedal's interfaces.
#include <hidapi/hidapi.h>

#include "firmware/usb/usb_access.h"
#include "pedal/hid_service.h"

namespace vkt::firmware {

std::vector<std::string> pedal_hid_paths() {
    std::vector<std::string> paths;
    hid_device_info* list = hid_enumerate(pedal::kPedalVendorId, pedal::kPedalProductId);
    for (auto* entry = list; entry; entry = entry->next) {
        if (entry->path && entry->vendor_id == pedal::kPedalVendorId &&
            entry->product_id == pedal::kPedalProductId)
            paths.emplace_back(entry->path);
    }
    hid_free_enumeration(list);
    return paths;
}

}  // namespace vkt::firmware
