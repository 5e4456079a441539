#include "services/notices/notices_commands.h"

#include "app/app_state.h"
#include "services/notices/notices.h"

namespace vkt::services {

void register_notices_commands(core::Registry& registry) {
    registry.add("fetch_notices", {}, [](const Json&, core::CommandContext& context) {
        auto notices = fetch_notices(context.state().server.address());
        if (!notices) return core::CommandResult::failure(notices.error());
        return core::CommandResult::success(std::move(*notices));
    });
}

}  // namespace vkt::services
