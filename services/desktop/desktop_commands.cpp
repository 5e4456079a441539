#include "services/desktop/desktop_commands.h"

#include "app/app_state.h"
#include "services/desktop/save_file.h"
#include "services/desktop/openers.h"
#include "services/desktop/platform.h"

namespace vkt::services {
namespace {

using core::CommandContext;
using core::CommandResult;

CommandResult answer(const Outcome<bool>& opened) {
    return opened ? CommandResult::success() : CommandResult::failure(opened.error());
}

CommandResult save_file_command(const Json& args, CommandContext& context) {
    SaveRequest request{args.at("suggestedName").get<std::string>(), args.at("filterName").get<std::string>(),
                        args.at("extensions").get<std::vector<std::string>>(),
                        args.at("contents").get<std::string>()};
    auto saved = save_file(request, context.state().desktop, context.state().blocking_pool);
    if (!saved) return CommandResult::failure(saved.error());
    return CommandResult::success(saved.value() ? Json(*saved.value()) : Json(nullptr));
}

}  // namespace

void register_desktop_commands(core::Registry& registry) {
    auto text = core::ArgType::text();
    registry.add("save_file",
                 {{"suggestedName", text},
                  {"filterName", text},
                  {"extensions", core::ArgType::list(text)},
                  {"contents", text}},
                 save_file_command);
    registry.add("open_system_log_folder", {}, [](const Json&, CommandContext& context) {
        return answer(open_system_log_folder(context.state().desktop, resolve_log_dir()));
    });
    registry.add("open_third_party_notices", {}, [](const Json&, CommandContext& context) {
        return answer(open_third_party_notices(context.state().desktop, resource_dir()));
    });
    registry.add("platform_info", {},
                 [](const Json&, CommandContext&) { return CommandResult::success(platform_info()); });
}

}  // namespace vkt::services
