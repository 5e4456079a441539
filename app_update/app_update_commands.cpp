#include "app_update/app_update_commands.h"

#include "app_update/app_update.h"
#include "app/app_state.h"
#include "core/registry.h"

namespace vkt::app_update {

void register_app_update_commands(core::Registry& registry) {
    using core::CommandContext;
    using core::CommandResult;
    registry.add("app_update_state", {}, [](const Json&, CommandContext& context) {
        return CommandResult::success(update_view(context.state()));
    });
    registry.add("app_update_check_now", {}, [](const Json&, CommandContext& context) {
        check_for_update(context.state());
        return CommandResult::success(update_view(context.state()));
    });
    registry.add("app_update_download", {}, [](const Json&, CommandContext& context) {
        return start_download(context.state(), /*from_failed=*/true);
    });
    registry.add("app_update_cancel", {}, [](const Json&, CommandContext& context) {
        cancel_download(context.state());
        return CommandResult::success();
    });
    registry.add("app_update_restart", {},
                 [](const Json&, CommandContext& context) { return restart_to_update(context.state()); });
    registry.add("app_update_skip", {{"version", core::ArgType::text().or_null()}},
                 [](const Json& args, CommandContext& context) {
                     const Json& version = args.contains("version") ? args["version"] : Json(nullptr);
                     return skip_version(context.state(),
                                         version.is_string()
                                             ? std::optional<std::string>(version.get<std::string>())
                                             : std::nullopt);
                 });
    registry.add("app_update_set_auto_download", {{"on", core::ArgType::boolean()}},
                 [](const Json& args, CommandContext& context) {
                     return set_auto_download(context.state(), args["on"].get<bool>());
                 });
    registry.add("app_update_after_shown", {}, [](const Json&, CommandContext& context) {
        after_update_shown(context.state());
        return CommandResult::success();
    });
}

}  // namespace vkt::app_update
