#include "firmware/usb/update_mode_commands.h"

#include <cstdint>
#include <limits>

#include "app/app_state.h"
#include "core/run_on_worker.h"
#include "firmware/usb/update_mode.h"
#include "firmware/usb/usb_access.h"
#include "firmware/usb/usb_drivers.h"

namespace vkt::firmware {

void register_update_mode_commands(core::Registry& registry) {
    using core::CommandResult;
    registry.add(
        "wait_for_pedal", {{"timeoutMs", core::ArgType::u64()}},
        [](const Json& args, core::CommandContext& context) {
            auto requested = args.at("timeoutMs").get<std::uint64_t>();
            constexpr auto kLongest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            std::chrono::milliseconds timeout(static_cast<std::int64_t>(std::min(requested, kLongest)));
            auto& state = context.state();
            return core::run_on_worker(state.blocking_pool, [&state, timeout] {
                return CommandResult::success(wait_for_pedal(state.connection.backend(), timeout));
            });
        });
    register_usb_access_commands(registry);
    register_usb_driver_commands(registry);
}

}  // namespace vkt::firmware
