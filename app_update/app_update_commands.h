// The application update's commands.
#pragma once

#include "app_update/app_update.h"
#include "core/registry.h"

namespace vkt::app_update {

// The commands work with `app`, which must outlive the registry.
void register_app_update_commands(core::Registry& registry, UpdateContext& app);

}  // namespace vkt::app_update
