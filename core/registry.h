// The one table of commands: names, argument types and handlers. Arguments are checked here, before a
// handler runs, so that a refused call leaves all state as it was.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/arg_type.h"
#include "core/channel.h"
#include "core/command_result.h"
#include "core/json.h"
#include "core/outbound.h"

namespace vkt::core {

// What a handler gets from its caller: the caller's transport, for the channels it passes. The state objects
// a handler works with are given to its subsystem's registration, which captures them in the handler.
class CommandContext {
  public:
    explicit CommandContext(std::shared_ptr<Outbound> outbound) : outbound_(std::move(outbound)) {}
    // The channel passed as argument `key`; the registry has checked its form.
    std::unique_ptr<Channel> channel(const Json& args, const std::string& key) const;

  private:
    std::shared_ptr<Outbound> outbound_;
};

using Handler = std::function<CommandResult(const Json& args, CommandContext& context)>;

// Where a call waits for its turn. Calls that talk to the pedal run one after another in a queue of their
// own, so that however many wait for the pedal, they hold none of the threads every other call needs.
// Inline calls are answered on the caller's own thread (the window's main loop, the headless face's reader),
// without a hand-off to a worker and back: only for commands that can never wait, that is, work in memory
// alone, with no file, device or network, and no lock that anyone holds across one of those (or across a
// pedal transfer). Each registration on this lane says why its command qualifies.
enum class Lane { Shared, Pedal, Inline };

class Registry {
  public:
    void add(std::string name, std::vector<Param> params, Handler handler, Lane lane = Lane::Shared);
    // Checks the arguments and runs the handler on the calling thread. `args` may be null (no arguments).
    CommandResult call(const std::string& name, const Json& args, CommandContext& context) const;
    // The refusal text for these arguments, or nothing when the call may run.
    std::optional<std::string> refusal(const std::string& name, const Json& args) const;
    std::vector<std::string> names() const;
    bool contains(const std::string& name) const { return commands_.count(name) != 0; }
    // The lane of a registered command.
    Lane lane(const std::string& name) const { return commands_.at(name).lane; }
    // Marks a registered command as one that exists only in a mode of the program (`condition`, for example
    // the option "--simulated-pedal"), so that the schema tells the interface not to count on it.
    void mark_only_with(const std::string& name, std::string condition);
    // Every command with its argument types, ordered by name: {"commands": {name: {"params": {key: type},
    // "onlyWith": condition (marked ones only)}}}. The interface's typed command map is checked against it.
    Json schema() const;

  private:
    struct Command {
        std::vector<Param> params;
        Handler handler;
        Lane lane;
        std::optional<std::string> only_with;
    };
    std::map<std::string, Command> commands_;
};

std::string command_not_found(const std::string& name);

}  // namespace vkt::core
