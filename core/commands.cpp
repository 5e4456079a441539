#include "core/commands.h"

#include <fmt/format.h>

#include "firmware/firmware_catalogue_commands.h"
#include "firmware/firmware_image_commands.h"
#include "firmware/update_mode_commands.h"
#include "pedal/pedal_commands.h"
#include "services/desktop_commands.h"
#include "services/server_commands.h"

namespace vkt::core {
namespace {

struct PlannedCommand {
    const char* name;
    std::vector<Param> params;
};

// Commands whose subsystems are still being built: their names and argument types are fixed already, so the
// interface meets the same argument rules it will meet later, and a call says plainly that the feature is
// not in this version yet. Each subsystem takes its commands out of this table as it registers them.
std::vector<PlannedCommand> planned_commands() {
    auto text = ArgType::text();
    auto flag = ArgType::boolean();
    return {
        {"flash_firmware", {{"path", text}, {"allowOtherKey", flag}, {"onEvent", ArgType::channel()}}},
        {"shares_available", {}},
        {"share_create", {{"kind", text}, {"pedal", text.or_null()}, {"name", text}, {"content", ArgType::any()}}},
        {"share_open", {{"code", text}}},
        {"share_delete", {{"code", text}, {"deleteKey", text}}},
        {"fetch_notices", {}},
        {"support_status", {}},
        {"support_system_log", {}},
        {"support_send", {{"body", text}}},
        {"support_delete", {{"code", text}, {"deleteKey", text}}},
        {"stats_status", {}},
        {"stats_set_consent", {{"on", flag}}},
        {"stats_set_pedal", {{"pedal", ArgType::any().or_null()}}},
        {"stats_record_flash", {{"record", ArgType::any()}}},
        {"app_update_state", {}},
        {"app_update_check_now", {}},
        {"app_update_download", {}},
        {"app_update_cancel", {}},
        {"app_update_restart", {}},
        {"app_update_skip", {{"version", text}}},
        {"app_update_set_auto_download", {{"on", flag}}},
        {"app_update_after_shown", {}},
    };
}

}  // namespace

void register_all_commands(Registry& registry) {
    pedal::register_pedal_commands(registry);
    services::register_desktop_commands(registry);
    services::register_server_commands(registry);
    firmware::register_firmware_image_commands(registry);
    firmware::register_firmware_catalogue_commands(registry);
    firmware::register_update_mode_commands(registry);
    for (auto& command : planned_commands()) {
        std::string name = command.name;
        registry.add(name, std::move(command.params), [name](const Json&, CommandContext&) {
            return CommandResult::failure(fmt::format("{} is not available in this version yet", name));
        });
    }
}

}  // namespace vkt::core
