#include "pedal/pedal_commands.h"

#include "pedal/brake_and_response.h"
#include "pedal/calibration.h"
#include "pedal/curve_calibration.h"
#include "pedal/hid_service.h"
#include "pedal/live_values.h"
#include "pedal/preset.h"

namespace vkt::pedal {

void register_pedal_commands(core::Registry& registry) {
    register_commands(registry);
    register_live_value_commands(registry);
    register_calibration_commands(registry);
    register_curve_commands(registry);
    register_preset_commands(registry);
    register_brake_and_response_commands(registry);
}

}  // namespace vkt::pedal
