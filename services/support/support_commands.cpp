/*
 * Register the four support commands; each converts the Expected it gets into a CommandResult
 * through answer. The handlers keep references to server and to the unique_ptr holding the
 * statistics, so both must outlive the registry's handlers, and the statistics object is read
 * afresh at every call, null included.
 */
#include "services/support/support_commands.h"

#include "core/expected.h"
#include "services/desktop/openers.h"
#include "services/support/support.h"
#include "services/support/support_log.h"

namespace vkt::services {
namespace {

using core::CommandContext;
using core::CommandResult;

CommandResult answer(core::Expected<Json> outcome) {
    // The error text becomes the command's failure message.
    if (!outcome) return CommandResult::failure(outcome.error());
    return CommandResult::success(std::move(*outcome));
}

}  // namespace

void register_support_commands(core::Registry& registry, ServerState& server,
                               const std::unique_ptr<StatsState>& stats) {
    auto text = core::ArgType::text();
    // Only the build's server address or the environment's: nothing to wait for.
    registry.add(
        "support_status", {},
        [](const Json&, CommandContext&) {
            return CommandResult::success(Json{{"available", support_available()}});
        },
        core::Lane::Inline);
    registry.add("support_system_log", {},
                 [](const Json&, CommandContext&) { return answer(system_log_record(resolve_log_dir())); });
    registry.add("support_send", {{"body", text}}, [&server, &stats](const Json& args, CommandContext&) {
        // stats.get() is read at this call and may be null, which sends without an installation
        // id.
        return answer(support_send(server, stats.get(), args.at("body").get<std::string>()));
    });
    registry.add("support_delete", {{"code", text}, {"deleteKey", text}},
                 [&server](const Json& args, CommandContext&) {
                     return answer(support_delete(server, args.at("code").get<std::string>(),
                                                  args.at("deleteKey").get<std::string>()));
                 });
}

}  // namespace vkt::services
