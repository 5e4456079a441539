// Registers every pedal command: connecting, live values, calibration, curves, presets, brake and
// input response.
#pragma once

#include "core/registry.h"
#include "core/worker_pool.h"
#include "pedal/connection_state.h"

namespace vkt::pedal {

// The commands work with `connection` and run their exchanges on `blocking_pool`; both must outlive the
// registry.
void register_pedal_commands(core::Registry& registry, ConnectionState& connection,
                             core::WorkerPool& blocking_pool);

}  // namespace vkt::pedal
