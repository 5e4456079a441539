// How a pedal command is put together: its argument types, the checks that need no pedal, then (on the
// blocking pool) the prologue and the exchange with the pedal under the connection lock.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/registry.h"
#include "core/worker_pool.h"
#include "pedal/connection_state.h"
#include "pedal/device.h"
#include "pedal/hid_service.h"

namespace vkt::pedal {

// What an exchange works with: the open pedal and the clock its resends wait on.
struct PedalLink {
    HidDevice& device;
    const Sleeper& sleep;
};

struct PedalCommand {
    std::string name;
    std::vector<core::Param> params;
    // A refusal that needs no pedal (slot numbers); runs before the prologue.
    std::function<std::optional<std::string>(const Json& args)> precheck;
    std::function<core::CommandResult(const Json& args, PedalLink& link)> exchange;
    PrologueTexts texts = PrologueTexts::DeviceCommand;
};

// What the pedal commands work with: the connection to the pedal, and the pool their blocking exchanges run
// on. Both live as long as the registry.
struct PedalAccess {
    ConnectionState& connection;
    core::WorkerPool& blocking_pool;
};

void add_pedal_command(core::Registry& registry, const PedalAccess& pedal, PedalCommand command);

// Fails the command with `message`, which is also logged at error level under `module`.
core::CommandResult fail_logged(const char* module, std::string message);

// The precheck of a command whose slot argument `key` passes `check`.
std::function<std::optional<std::string>(const Json&)> slot_precheck(
    std::string key, std::optional<std::string> (*check)(std::uint8_t));

}  // namespace vkt::pedal
