// The desktop helper commands: `save_file`, `open_system_log_folder`, `open_third_party_notices` and
// `platform_info`.
#pragma once

#include "core/registry.h"

namespace vkt::services {

void register_desktop_commands(core::Registry& registry);

}  // namespace vkt::services
