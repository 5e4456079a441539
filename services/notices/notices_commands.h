// The command that fetches the maker's notices: `fetch_notices`.
#pragma once

#include "core/registry.h"

namespace vkt::services {

void register_notices_commands(core::Registry& registry);

}  // namespace vkt::services
