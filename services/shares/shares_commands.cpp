/*
 * Binds the share client's functions to registry commands. Each command turns its JSON arguments
 * into the client's parameters and returns the client's result unchanged. The server state is
 * captured by reference, and the statistics pointer is read through the caller's unique_ptr at
 * each call, so both must outlive the registry's use of these commands.
 */
#include "services/shares/shares_commands.h"

#include "services/shares/shares.h"

namespace vkt::services {
namespace {

using core::CommandContext;
using core::CommandResult;

CommandResult create_command(const Json& args, ServerState& server, StatsState* stats) {
    auto pedal = args.find("pedal");
    // A pedal that is left out and a null pedal both become an empty optional, matching the
    // `or_null` type the command declares for it.
    bool has_pedal = pedal != args.end() && !pedal->is_null();
    ShareDraft draft{args.at("kind").get<std::string>(),
                     has_pedal ? std::optional<std::string>(pedal->get<std::string>()) : std::nullopt,
                     args.at("name").get<std::string>(), args.at("content")};
    return share_create(server, stats, draft);
}

}  // namespace

void register_shares_commands(core::Registry& registry, ServerState& server,
                              const std::unique_ptr<StatsState>& stats) {
    auto text = core::ArgType::text();
    // Reports only whether share_endpoint finds a usable address; no request goes to the server.
    registry.add("shares_available", {}, [&server](const Json&, CommandContext&) {
        return CommandResult::success(share_endpoint(server).has_value());
    });
    registry.add(
        "share_create",
        {{"kind", text}, {"pedal", text.or_null()}, {"name", text}, {"content", core::ArgType::any()}},
        [&server, &stats](const Json& args, CommandContext&) {
            return create_command(args, server, stats.get());
        });
    registry.add("share_open", {{"code", text}}, [&server](const Json& args, CommandContext&) {
        return share_open(server, args.at("code").get<std::string>());
    });
    registry.add("share_delete", {{"code", text}, {"deleteKey", text}},
                 [&server](const Json& args, CommandContext&) {
                     return share_delete(server, args.at("code").get<std::string>(),
                                         args.at("deleteKey").get<std::string>());
                 });
}

}  // namespace vkt::services
