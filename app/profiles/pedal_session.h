// A conversation with the pedal made of calls of the registered commands, so that argument checks and the
// commands' own rules apply unchanged: the command line's, through the command host, and the profile backup
// commands', through the registry on their own thread. What the interface does on top of the commands
// (reading back what was written and saying what the pedal did not keep) is done here, in the same order and
// with the same tests.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/profiles/profile_files.h"
#include "core/command_result.h"
#include "core/json.h"
#include "core/outbound.h"
#include "core/registry.h"

namespace vkt::profiles {

// What became of a subcommand; the exit status follows from the kind.
enum class Failure { Failed = 1, Usage = 2, NoPedal = 3 };

struct Problem {
    Failure kind = Failure::Failed;
    std::string message;
};

// A step's result or the problem that ended the subcommand.
template <typename T>
using Step = std::expected<T, Problem>;

// How the session reaches the registered commands. `call` answers once the command has; `on_channel` gets
// the messages of the command's channel arguments, in the order they were sent.
struct CommandAccess {
    std::function<core::CommandResult(const std::string& name, Json args,
                                      std::function<void(const Json&)> on_channel)>
        call;
    std::function<std::optional<std::string>(const std::string& name, const Json& args)> refusal;
};

// Hands the messages of a call's channels to `on_channel`, one at a time, in the order they were sent.
std::shared_ptr<core::Outbound> channel_receiver(std::function<void(const Json&)> on_channel);

// The access of a command that runs on the calling thread with the registry's own checks; for commands
// whose handlers call other commands.
CommandAccess registry_access(const core::Registry& registry);

class PedalSession {
  public:
    explicit PedalSession(CommandAccess access) : access_(std::move(access)) {}

    // Calls a registered command and waits for its answer. `on_channel` receives the messages of the
    // command's channel arguments, in the order they were sent.
    core::CommandResult call(const std::string& name, Json args = Json::object(),
                             std::function<void(const Json&)> on_channel = {});
    // The refusal the registry gives these arguments, or nothing.
    std::optional<std::string> refusal(const std::string& name, const Json& args) const;

    // Finds the pedal on USB and opens it; failures are "no pedal" (exit 3).
    Step<bool> connect();

    // Whether this configurator and the pedal's firmware work together, as the interface decides before it
    // reads or writes any profile; the failure says which one to update.
    Step<bool> compatible();

    Step<ProfileData> read_profile(int slot);
    Step<std::string> read_name(int slot);
    Step<int> active_profile();
    // The pedal identifier (hex, capitals) and the firmware version ("1.0.0" when the pedal does not say).
    std::optional<std::string> pedal_uid();
    std::string firmware_version();
    bool has_feature_since(const std::string& version);

    // Writes the calibration and the curves of `slot`, makes it the active profile when asked, waits for the
    // pedal to store them and reads everything back. The failure says what the pedal did not keep.
    Step<bool> write_profile(int slot, const ProfileData& profile, bool make_active);
    Step<bool> activate(int slot);
    // Writes the name and reads it back; the failure says what the pedal kept instead.
    Step<bool> write_name(int slot, const std::string& name);

  private:
    CommandAccess access_;
    std::optional<Json> firmware_info_;
    bool firmware_read_ = false;
};

}  // namespace vkt::profiles
