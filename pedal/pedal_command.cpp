/*
 * Builds the registry handler each pedal command runs through, plus two helpers: fail_logged for
 * logged failures and slot_precheck for slot refusals.
 */
#include "pedal/pedal_command.h"

#include "core/logger.h"
#include "core/run_on_worker.h"

namespace vkt::pedal {

void add_pedal_command(core::Registry& registry, const PedalAccess& pedal, PedalCommand command) {
    // connection and pool are bound to the objects PedalAccess refers to; precheck, exchange and
    // texts are copied, so the handler does not need the PedalCommand after registration.
    auto handler = [&connection = pedal.connection, &blocking_pool = pedal.blocking_pool,
                    precheck = command.precheck, exchange = command.exchange,
                    texts = command.texts](const Json& args, core::CommandContext&) {
        return core::run_on_worker(blocking_pool, [&]() -> core::CommandResult {
            // Runs on the worker before the prologue, so a refused slot never takes the connection
            // lock or needs a connected pedal.
            if (precheck) {
                if (auto refused = precheck(args)) return core::CommandResult::failure(*refused);
            }
            return with_connected_pedal(connection, texts, [&](HidDevice& device) {
                // A fresh link each call, pairing the locked device with the connection's sleeper
                // for resends.
                PedalLink link{device, connection.sleeper()};
                return exchange(args, link);
            });
        });
    };
    registry.add(std::move(command.name), std::move(command.params), std::move(handler), core::Lane::Pedal);
}

core::CommandResult fail_logged(const char* module, std::string message) {
    core::log::error(module, "{}", message);
    return core::CommandResult::failure(std::move(message));
}

std::function<std::optional<std::string>(const Json&)> slot_precheck(
    std::string key, std::optional<std::string> (*check)(std::uint8_t)) {
    // The key is moved into the lambda; the argument under it is read as a u8 and passed to check.
    return
        [key = std::move(key), check](const Json& args) { return check(args.at(key).get<std::uint8_t>()); };
}

}  // namespace vkt::pedal
