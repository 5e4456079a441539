// The application update's commands.
#pragma once

namespace vkt::core {
class Registry;
}

namespace vkt::app_update {

void register_app_update_commands(core::Registry& registry);

}  // namespace vkt::app_update
