/*
 * Registers fetch_notices, which reads the server address when called without waiting for the
 * state, so before the state is filled it answers an empty list.
 */
#include "services/notices/notices_commands.h"

#include "services/notices/notices.h"

namespace vkt::services {

void register_notices_commands(core::Registry& registry, ServerState& server) {
    registry.add("fetch_notices", {}, [&server](const Json&, core::CommandContext&) {
        auto notices = fetch_notices(server.address());
        if (!notices) return core::CommandResult::failure(notices.error());
        return core::CommandResult::success(std::move(*notices));
    });
}

}  // namespace vkt::services
