/*
 * Turns the program's arguments into an Options record plus one action, and writes the help text
 * that lists them. parse_command_line walks the arguments in order: help, version and schema
 * overwrite a single action field, and every other accepted option fills a field of the options.
 * The first argument it does not know, or a value that fails its check, ends the walk at once with
 * a Refuse result whose message main prints before exiting with status 2. Whether faults come with
 * a simulated pedal is checked only after the walk.
 */
#include "app/options.h"

#include <fmt/format.h>

#include "core/app_identity.h"
#include "core/version.h"

namespace vkt::core {
namespace {

// Maps the text after "--simulated-fault=" to its fault; any other name gives nothing, which the
// caller turns into a refusal.
std::optional<SimulatedFault> simulated_fault(const std::string& name) {
    if (name == "ignore-active-preset") return SimulatedFault::IgnoreActivePreset;
    if (name == "update-resets-profiles") return SimulatedFault::UpdateResetsProfiles;
    return std::nullopt;
}

// Refusals return the default Options untouched, so a caller must read only the problem text.
ParsedCommandLine refuse(std::string problem) {
    ParsedCommandLine parsed;
    parsed.action = ParsedCommandLine::Action::Refuse;
    parsed.problem = std::move(problem);
    return parsed;
}

}  // namespace

// Action options overwrite one another, so "--version --help" prints the help; a refusal beats any
// of them, so "--help --bogus" is refused. No arguments at all give Run with the default options.
ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments) {
    ParsedCommandLine parsed;
    Options& options = parsed.options;
    for (const auto& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            parsed.action = ParsedCommandLine::Action::PrintHelp;
        } else if (argument == "--version" || argument == "-V") {
            parsed.action = ParsedCommandLine::Action::PrintVersion;
        } else if (argument == "--print-command-schema") {
            parsed.action = ParsedCommandLine::Action::PrintCommandSchema;
        } else if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--automation") {
            options.automation = true;
        } else if (argument == "--simulated-pedal") {
            // Each form assigns, so whichever of the bare and the "=VERSION" form comes last
            // decides the firmware.
            options.simulated_pedal = kDefaultSimulatedFirmware;
        } else if (argument.starts_with("--simulated-pedal=")) {
            // The prefix holds the '=', so find always succeeds; the value is everything after the
            // first '='.
            auto version = argument.substr(argument.find('=') + 1);
            // Refusing here drops every option already read, since the partly filled result is
            // discarded.
            if (!core::Version::parse(version))
                return refuse(
                    fmt::format("--simulated-pedal takes a version such as 1.2.0, not \"{}\"", version));
            options.simulated_pedal = version;
        } else if (argument.starts_with("--simulated-min-app=")) {
            auto version = argument.substr(argument.find('=') + 1);
            // Without this option the default "1.0" from Options stays.
            if (!core::Version::parse_major_minor(version))
                return refuse(
                    fmt::format("--simulated-min-app takes MAJOR.MINOR such as 1.0, not \"{}\"", version));
            options.simulated_min_app = version;
        } else if (argument.starts_with("--simulated-fault=")) {
            auto name = argument.substr(argument.find('=') + 1);
            auto fault = simulated_fault(name);
            if (!fault) return refuse(fmt::format("--simulated-fault does not know the fault \"{}\"", name));
            // Repeats are appended as given, duplicates included.
            options.simulated_faults.push_back(*fault);
        } else {
            return refuse(fmt::format("unknown option \"{}\"", argument));
        }
    }
    // Checked after the walk, so order does not matter: "--simulated-fault=ignore-active-preset
    // --simulated-pedal" is accepted.
    if (!options.simulated_faults.empty() && !options.simulated_pedal)
        return refuse("--simulated-fault needs --simulated-pedal");
    return parsed;
}

// {0} is the product name, {1} the version, {2} the program name (used three times) and {3} the
// default simulated firmware.
std::string help_text(const std::string& program_name) {
    return fmt::format(
        "{0} {1}\n"
        "Configures VKT Pedals: live readings, calibration, response curves, profiles, brake and firmware.\n"
        "\n"
        "Usage: {2} [OPTIONS]\n"
        "       {2} [--simulated-pedal] COMMAND [ARGUMENTS] [--json]\n"
        "\n"
        "Commands (no window; '{2} COMMAND --help' for each):\n"
        "  devices, info, live, profile list|show|activate|export|import, backup, restore, firmware "
        "list|update\n"
        "\n"
        "Options:\n"
        "  --headless                   answer commands as JSON lines on standard input and output, no "
        "window\n"
        "  --simulated-pedal[=VERSION]  serve the built-in simulated pedal instead of USB (firmware "
        "VERSION,\n"
        "                               default {3}); a demo for people without a pedal\n"
        "  --simulated-min-app=MAJ.MIN  the oldest configurator version the simulated firmware names "
        "(default 1.0)\n"
        "  --simulated-fault=FAULT      start the simulated pedal with a fault (may be repeated):\n"
        "                                 ignore-active-preset  acknowledges the choice of the active "
        "profile\n"
        "                                                       but keeps the one it had\n"
        "                                 update-resets-profiles  a firmware update resets profiles 2 and "
        "3\n"
        "  --automation                 wait for a WebDriver automation session (for tests)\n"
        "  --print-command-schema       print every command with its argument types as JSON and exit\n"
        "  --version                    print the version and exit\n"
        "  --help                       print this help and exit\n"
        "\n"
        "The headless face's protocol is described in docs/architecture.md (\"Wire protocol\") of the "
        "sources.\n"
        "\n"
        "Environment:\n"
        "  VKT_SERVER_URL               use this server base address instead of the built-in one\n"
        "  VKT_SERVER_CA                also trust this PEM certificate (a local development server's)\n"
        "  XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME   per-user folders\n",
        kProductName, kVersion, program_name, kDefaultSimulatedFirmware);
}

}  // namespace vkt::core
