// The command-line face: `vkt-configurator SUBCOMMAND ...` runs one task against the pedal and exits, with
// no window and no web view. It drives the same core as the other faces, through the registered commands.
// Exit status: 0 done, 1 failed, 2 usage, 3 no pedal.
#pragma once

#include <string>
#include <vector>

namespace vkt::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNoPedal = 3;

// Whether these arguments name a subcommand (any word that is not an option), so that this face runs.
bool wants_command_line(const std::vector<std::string>& arguments);

int run_command_line(const std::vector<std::string>& arguments, const std::string& program);

}  // namespace vkt::cli
