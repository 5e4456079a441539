#include "core/command_host.h"

namespace vkt::core {

CommandHost::CommandHost(const Registry& registry, AppState& state) : registry_(registry), state_(state) {}

void CommandHost::call(std::string name, Json args, std::shared_ptr<Outbound> outbound, Done done) {
    if (auto refused = registry_.refusal(name, args)) {
        done(CommandResult::failure(*refused));
        return;
    }
    executor_.submit([this, name = std::move(name), args = std::move(args), outbound = std::move(outbound),
                      done = std::move(done)]() mutable {
        CommandContext context(state_, std::move(outbound));
        done(registry_.call(name, args, context));
    });
}

}  // namespace vkt::core
