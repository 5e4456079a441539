/*
 * Registers flash_firmware, which takes a file path, an allowOtherKey flag and an event channel
 * and runs flash_firmware with them. Events go out on the channel while the update runs; the
 * result is plain success or the FlashFailure object.
 */
#include "firmware/flash/flash_commands.h"

#include "firmware/flash/flash_runner.h"

namespace vkt::firmware {

void register_flash_commands(core::Registry& registry, const FlashContext& state) {
    registry.add(
        "flash_firmware",
        {{"path", core::ArgType::text()},
         {"allowOtherKey", core::ArgType::boolean()},
         {"onEvent", core::ArgType::channel()}},
        [state](const Json& args, core::CommandContext& context) {
            std::shared_ptr<core::Channel> channel = context.channel(args, "onEvent");
            // The channel pointer is captured, which keeps the channel alive for as long as events
            // are sent.
            FlashEvents events([channel](const Json& event) { channel->send(event); });
            FlashRequest request{args.at("path").get<std::string>(), args.at("allowOtherKey").get<bool>()};
            // With a real pedal this is always the real flashing program on USB.
            FlashSettings settings;
            // Simulation is decided per call from the connection's current backend.
            settings.simulated = simulated_flashing_for(state.connection.backend());
            if (auto failure = flash_firmware(state, request, events, settings))
                return core::CommandResult::failure_object(to_json(*failure));
            return core::CommandResult::success();
        });
}

}  // namespace vkt::firmware
