/*
 * Sends each call by its registry lane: refused and inline calls answer on the calling thread, and
 * others run as a task on the pedal queue or the executor. If submit throws std::system_error, the
 * caller still gets a failure answer.
 */
#include "core/command_host.h"

#include <memory>
#include <system_error>

#include <fmt/format.h>

namespace vkt::core {

CommandHost::CommandHost(const Registry& registry) : registry_(registry) {}

void CommandHost::call(std::string name, Json args, std::shared_ptr<Outbound> outbound, Done done) {
    if (auto refused = registry_.refusal(name, args)) {
        done(CommandResult::failure(*refused));
        return;
    }
    auto lane = registry_.lane(name);
    if (lane == Lane::Inline) {
        CommandContext context(std::move(outbound));
        done(registry_.call(name, args, context));
        return;
    }
    // `done` is shared so that it can still answer when no thread can be made to run the call.
    auto answer = std::make_shared<Done>(std::move(done));
    // Pedal-lane calls share the one-thread queue, so they run one at a time in arrival order; any
    // other lane goes to the executor.
    auto& pool = lane == Lane::Pedal ? pedal_queue_ : executor_;
    try {
        pool.submit([this, name, args = std::move(args), outbound = std::move(outbound), answer]() mutable {
            CommandContext context(std::move(outbound));
            (*answer)(registry_.call(name, args, context));
        });
    } catch (const std::system_error& error) {
        (*answer)(
            CommandResult::failure(fmt::format("The command {} could not start: {}", name, error.what())));
    }
}

}  // namespace vkt::core
