#include "services/shares/shares_commands.h"

#include "app/app_state.h"
#include "services/shares/shares.h"

namespace vkt::services {
namespace {

using core::CommandContext;
using core::CommandResult;

CommandResult create_command(const Json& args, CommandContext& context) {
    auto pedal = args.find("pedal");
    bool has_pedal = pedal != args.end() && !pedal->is_null();
    ShareDraft draft{args.at("kind").get<std::string>(),
                     has_pedal ? std::optional<std::string>(pedal->get<std::string>()) : std::nullopt,
                     args.at("name").get<std::string>(), args.at("content")};
    return share_create(context.state(), draft);
}

}  // namespace

void register_shares_commands(core::Registry& registry) {
    auto text = core::ArgType::text();
    registry.add("shares_available", {}, [](const Json&, CommandContext& context) {
        return CommandResult::success(share_endpoint(context.state()).has_value());
    });
    registry.add(
        "share_create",
        {{"kind", text}, {"pedal", text.or_null()}, {"name", text}, {"content", core::ArgType::any()}},
        create_command);
    registry.add("share_open", {{"code", text}}, [](const Json& args, CommandContext& context) {
        return share_open(context.state(), args.at("code").get<std::string>());
    });
    registry.add("share_delete", {{"code", text}, {"deleteKey", text}},
                 [](const Json& args, CommandContext& context) {
                     return share_delete(context.state(), args.at("code").get<std::string>(),
                                         args.at("deleteKey").get<std::string>());
                 });
}

}  // namespace vkt::services
