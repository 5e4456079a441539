#include "services/net/server_commands.h"

#include <chrono>

#include "app/app_state.h"
#include "services/net/server.h"

namespace vkt::services {
namespace {

// The interface may ask before the setup step has filled the state; it gets the record once it is there.
constexpr std::chrono::seconds kServerInfoWait{22};

}  // namespace

void register_server_commands(core::Registry& registry) {
    registry.add("server_info", {}, [](const Json&, core::CommandContext& context) {
        auto info = context.state().server.wait_for_info(kServerInfoWait);
        if (!info) return core::CommandResult::failure(info.error());
        return core::CommandResult::success(server_info_json(*info));
    });
}

}  // namespace vkt::services
