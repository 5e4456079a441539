// The command line: which face starts, and whether the HID layer is the simulated pedal.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vkt::core {

// Faults the simulated pedal can be started with, so that the interface's handling of them can be seen.
enum class SimulatedFault {
    // "ignore-active-preset": acknowledges the choice of the active profile and keeps the one it had.
    IgnoreActivePreset,
    // "update-resets-profiles": a firmware update that installs new firmware resets profiles 2 and 3.
    UpdateResetsProfiles,
};

struct Options {
    bool headless = false;
    // Set when the program runs under WebKitWebDriver: the window waits for the automation session.
    bool automation = false;
    // The firmware version the simulated pedal models; nothing means the real hidapi back end.
    std::optional<std::string> simulated_pedal;
    std::string simulated_min_app = "1.0";
    std::vector<SimulatedFault> simulated_faults;
};

struct ParsedCommandLine {
    enum class Action { Run, PrintHelp, PrintVersion, PrintCommandSchema, Refuse } action = Action::Run;
    Options options;
    std::string problem;  // with Refuse
};

inline constexpr const char* kDefaultSimulatedFirmware = "1.2.0";

ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments);
std::string help_text(const std::string& program_name);

}  // namespace vkt::core
