// The support diagnostics commands: `support_status`, `support_system_log`, `support_send`, `support_delete`.
#pragma once

#include "core/registry.h"

namespace vkt::services {

void register_support_commands(core::Registry& registry);

}  // namespace vkt::services
