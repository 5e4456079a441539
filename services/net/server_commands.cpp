#include "services/net/server_commands.h"

#include <chrono>

#include "services/net/server.h"

namespace vkt::services {
namespace {

// The interface may ask before the setup step has filled the state; it gets the record once it is there.
constexpr std::chrono::seconds kServerInfoWait{22};

}  // namespace

void register_server_commands(core::Registry& registry, ServerState& server) {
    registry.add("server_info", {}, [&server](const Json&, core::CommandContext&) {
        auto info = server.wait_for_info(kServerInfoWait);
        if (!info) return core::CommandResult::failure(info.error());
        return core::CommandResult::success(server_info_json(*info));
    });
}

}  // namespace vkt::services
