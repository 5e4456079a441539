// The desktop helper commands: `save_file`, `open_system_log_folder`, `open_third_party_notices` and
// `platform_info`.
#pragma once

#include "core/registry.h"
#include "core/worker_pool.h"
#include "services/desktop/desktop.h"

namespace vkt::services {

// `desktop` is the face's; the save dialog's file is written on `blocking_pool`.
void register_desktop_commands(core::Registry& registry, core::Desktop& desktop,
                               core::WorkerPool& blocking_pool);

}  // namespace vkt::services
