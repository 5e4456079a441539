// The firmware update's USB commands: `wait_for_pedal`, the USB access rule's and the USB drivers'.
#pragma once

#include "core/registry.h"
#include "core/worker_pool.h"
#include "pedal/connection_state.h"

namespace vkt::firmware {

// The USB look-ups run on `blocking_pool`; `wait_for_pedal` looks through `connection`'s HID back end.
void register_update_mode_commands(core::Registry& registry, pedal::ConnectionState& connection,
                                   core::WorkerPool& blocking_pool);

}  // namespace vkt::firmware
