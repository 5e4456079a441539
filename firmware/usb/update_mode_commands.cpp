/*
 * Registers wait_for_pedal, which caps its millisecond time-out and runs the blocking wait on the
 * worker pool. It then registers the USB access and USB driver commands.
 */
#include "firmware/usb/update_mode_commands.h"

#include <cstdint>
#include <limits>

#include "core/run_on_worker.h"
#include "firmware/usb/update_mode.h"
#include "firmware/usb/usb_access.h"
#include "firmware/usb/usb_drivers.h"

namespace vkt::firmware {

void register_update_mode_commands(core::Registry& registry, pedal::ConnectionState& connection,
                                   core::WorkerPool& blocking_pool) {
    using core::CommandResult;
    registry.add(
        "wait_for_pedal", {{"timeoutMs", core::ArgType::u64()}},
        [&connection, &blocking_pool](const Json& args, core::CommandContext&) {
            auto requested = args.at("timeoutMs").get<std::uint64_t>();
            // The u64 argument is capped at the largest int64 so that it fits the milliseconds
            // count. wait_for_pedal then treats a time-out beyond the clock's range as no
            // deadline.
            constexpr auto kLongest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            std::chrono::milliseconds timeout(static_cast<std::int64_t>(std::min(requested, kLongest)));
            // `connection` is captured by reference, so it must outlive the work queued on the
            // pool.
            return core::run_on_worker(blocking_pool, [&connection, timeout] {
                return CommandResult::success(wait_for_pedal(connection.backend(), timeout));
            });
        });
    register_usb_access_commands(registry, blocking_pool);
    register_usb_driver_commands(registry);
}

}  // namespace vkt::firmware
