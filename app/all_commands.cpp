/*
 * Each subsystem adds its commands to the one registry, and each registration call gets only the
 * state objects its handlers use. Registrations that receive no state, the firmware image commands
 * and the update backup commands, are given the registry alone.
 */
#include "app/all_commands.h"

#include "app/profiles/update_backup.h"
#include "app_update/app_update_commands.h"
#include "firmware/catalogue/catalogue_commands.h"
#include "firmware/flash/flash_commands.h"
#include "firmware/image/firmware_image_commands.h"
#include "firmware/usb/update_mode_commands.h"
#include "pedal/pedal_commands.h"
#include "services/desktop/desktop_commands.h"
#include "services/net/server_commands.h"
#include "services/notices/notices_commands.h"
#include "services/shares/shares_commands.h"
#include "services/stats/stats_commands.h"
#include "services/support/support_commands.h"

namespace vkt::core {

void register_all_commands(Registry& registry, AppState& state) {
    pedal::register_pedal_commands(registry, state.connection, state.blocking_pool);
    firmware::register_firmware_image_commands(registry);
    firmware::register_firmware_catalogue_commands(registry, state.server, state.channels, state.firmware);
    firmware::register_update_mode_commands(registry, state.connection, state.blocking_pool);
    // The flash commands take their three state objects as one braced group, in the order
    // firmware, connection, pool, instead of as separate arguments.
    firmware::register_flash_commands(registry, {state.firmware, state.connection, state.blocking_pool});
    services::register_server_commands(registry, state.server);
    services::register_desktop_commands(registry, state.desktop, state.blocking_pool);
    services::register_shares_commands(registry, state.server, state.stats);
    services::register_notices_commands(registry, state.server);
    services::register_support_commands(registry, state.server, state.stats);
    services::register_stats_commands(registry, state.stats);
    // The update manager's commands get the prepared context from AppState, which already bundles
    // the update state, events, server, channels, connection and statistics hook.
    app_update::register_app_update_commands(registry, state.update_context);
    profiles::register_update_backup_commands(registry);
}

}  // namespace vkt::core
