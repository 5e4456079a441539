#include "app_update/app_update_commands.h"

#include "app_update/app_update.h"
#include "core/registry.h"

namespace vkt::app_update {

void register_app_update_commands(core::Registry& registry, UpdateContext& app) {
    using core::CommandContext;
    using core::CommandResult;
    registry.add("app_update_state", {},
                 [&app](const Json&, CommandContext&) { return CommandResult::success(update_view(app)); });
    registry.add("app_update_check_now", {}, [&app](const Json&, CommandContext&) {
        check_for_update(app);
        return CommandResult::success(update_view(app));
    });
    registry.add("app_update_download", {},
                 [&app](const Json&, CommandContext&) { return start_download(app, /*from_failed=*/true); });
    registry.add("app_update_cancel", {}, [&app](const Json&, CommandContext&) {
        cancel_download(app);
        return CommandResult::success();
    });
    registry.add("app_update_restart", {},
                 [&app](const Json&, CommandContext&) { return restart_to_update(app); });
    registry.add("app_update_skip", {{"version", core::ArgType::text().or_null()}},
                 [&app](const Json& args, CommandContext&) {
                     const Json& version = args.contains("version") ? args["version"] : Json(nullptr);
                     return skip_version(app, version.is_string()
                                                  ? std::optional<std::string>(version.get<std::string>())
                                                  : std::nullopt);
                 });
    registry.add(
        "app_update_set_auto_download", {{"on", core::ArgType::boolean()}},
        [&app](const Json& args, CommandContext&) { return set_auto_download(app, args["on"].get<bool>()); });
    // Only the state's data lock, which is held to copy or move values in memory and never across a file
    // or a download, so this never waits. app_update_state reads the settings file, so it stays on a worker.
    registry.add(
        "app_update_after_shown", {},
        [&app](const Json&, CommandContext&) {
            after_update_shown(app);
            return CommandResult::success();
        },
        core::Lane::Inline);
}

}  // namespace vkt::app_update
