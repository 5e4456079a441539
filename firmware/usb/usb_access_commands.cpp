// The USB access commands; each blocks (node tests, hidapi, pkexec), so each runs on the blocking pool.
#include "core/run_on_worker.h"
#include "firmware/usb/usb_access.h"

namespace vkt::firmware {

// Each command hands its work to run_on_worker on blocking_pool. The lambdas hold the pool by
// reference, so the pool has to live at least as long as these commands can be called.
void register_usb_access_commands(core::Registry& registry, core::WorkerPool& blocking_pool) {
    using core::CommandResult;
    registry.add("usb_access_status", {}, [&blocking_pool](const Json&, core::CommandContext&) {
        return core::run_on_worker(
            blocking_pool, [] { return CommandResult::success(usb_access_status(pedal_hid_paths())); });
    });
    registry.add("usb_access_preflight", {}, [&blocking_pool](const Json&, core::CommandContext&) {
        return core::run_on_worker(blocking_pool, [] {
            auto failure = usb_access_preflight();
            // When the preflight finds a problem, the answer is a failure whose object is that
            // problem. When it finds none, the answer is a plain success with no payload.
            return failure ? CommandResult::failure_object(to_json(*failure)) : CommandResult::success();
        });
    });
    registry.add("install_usb_access", {}, [&blocking_pool](const Json&, core::CommandContext&) {
        return core::run_on_worker(blocking_pool,
                                   [] { return CommandResult::success(to_json(install_usb_access())); });
    });
}

}  // namespace vkt::firmware
