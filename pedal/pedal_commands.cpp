/*
 * Bundles the connection and worker pool into one PedalAccess and passes it to each group's
 * registration in turn: scan and connect, live values, calibration, curves, presets, then brake
 * and response.
 */
#include "pedal/pedal_commands.h"

#include "pedal/brake_and_response.h"
#include "pedal/calibration.h"
#include "pedal/curve_calibration.h"
#include "pedal/hid_service.h"
#include "pedal/live_values.h"
#include "pedal/preset.h"

namespace vkt::pedal {

void register_pedal_commands(core::Registry& registry, ConnectionState& connection,
                             core::WorkerPool& blocking_pool) {
    // The handlers bind to the connection and pool this refers to, not to this local, which may
    // end here.
    PedalAccess pedal{connection, blocking_pool};
    register_commands(registry, pedal);
    register_live_value_commands(registry, pedal);
    register_calibration_commands(registry, pedal);
    register_curve_commands(registry, pedal);
    register_preset_commands(registry, pedal);
    register_brake_and_response_commands(registry, pedal);
}

}  // namespace vkt::pedal
