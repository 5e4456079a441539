/*
 * Registers the four desktop helper commands. save_file and the two openers forward to their
 * services and turn a failed Expected into a failed command result, while platform_info answers a
 * record captured once at registration. The lambdas hold references to desktop and blocking_pool,
 * so both must outlive the registered commands.
 */
#include "services/desktop/desktop_commands.h"

#include "core/expected.h"
#include "services/desktop/openers.h"
#include "services/desktop/platform.h"
#include "services/desktop/save_file.h"

namespace vkt::services {
namespace {

using core::CommandContext;
using core::CommandResult;

// The true of a successful open is dropped; success carries no data.
CommandResult answer(const core::Expected<bool>& opened) {
    return opened ? CommandResult::success() : CommandResult::failure(opened.error());
}

CommandResult save_file_command(const Json& args, core::Desktop& desktop, core::WorkerPool& blocking_pool) {
    // Fields are given in SaveRequest's aggregate order: suggested name, filter name, extensions,
    // contents.
    SaveRequest request{args.at("suggestedName").get<std::string>(), args.at("filterName").get<std::string>(),
                        args.at("extensions").get<std::vector<std::string>>(),
                        args.at("contents").get<std::string>()};
    auto saved = save_file(request, desktop, blocking_pool);
    if (!saved) return CommandResult::failure(saved.error());
    // A cancelled dialog answers null; a completed save answers the chosen path as a string.
    return CommandResult::success(saved.value() ? Json(*saved.value()) : Json(nullptr));
}

}  // namespace

void register_desktop_commands(core::Registry& registry, core::Desktop& desktop,
                               core::WorkerPool& blocking_pool) {
    auto text = core::ArgType::text();
    registry.add("save_file",
                 {{"suggestedName", text},
                  {"filterName", text},
                  {"extensions", core::ArgType::list(text)},
                  {"contents", text}},
                 [&desktop, &blocking_pool](const Json& args, CommandContext&) {
                     return save_file_command(args, desktop, blocking_pool);
                 });
    registry.add("open_system_log_folder", {}, [&desktop](const Json&, CommandContext&) {
        // The folder is resolved on each call, so a failed resolution comes back as this command's
        // error text.
        return answer(open_system_log_folder(desktop, resolve_log_dir()));
    });
    registry.add("open_third_party_notices", {}, [&desktop](const Json&, CommandContext&) {
        return answer(open_third_party_notices(desktop, resource_dir()));
    });
    // The system is read once, here, as the program starts: it does not change under a running program, and
    // the answer then needs no file, so the call never waits and is answered on the caller's thread.
    registry.add(
        "platform_info", {},
        [info = platform_info()](const Json&, CommandContext&) { return CommandResult::success(info); },
        core::Lane::Inline);
}

}  // namespace vkt::services
