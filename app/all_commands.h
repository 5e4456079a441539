// Registers every command of every subsystem into the one registry, each subsystem's handlers given the
// state objects they work with.
#pragma once

#include "app/app_state.h"
#include "core/registry.h"

namespace vkt::core {

// `state` must outlive the registry.
void register_all_commands(Registry& registry, AppState& state);

}  // namespace vkt::core
