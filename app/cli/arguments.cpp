/*
 * Describes the command line's subcommands in one static table of forms and uses it three ways: to
 * split raw words into options and operands, to check those against a subcommand's form, and to
 * render the help. parse_arguments knows nothing about subcommands except which options take a
 * value, so it runs first. usage_problem then matches the leading words to a form and checks
 * operand counts and option names. help_for uses the same table and the same matching for the
 * usage lines, summaries and details. The table's order is both the search order and the order of
 * the help listing.
 */
#include "app/cli/arguments.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

namespace vkt::cli {
namespace {

// One subcommand's shape: the words that name it, the operands it takes, and the flags and valued
// options it accepts.
struct Form {
    // One or two words, separated by a single space; form_for treats a name with a space as
    // needing two words.
    std::string name;  // "profile import"
    std::vector<std::string> operands;
    // Counted from the end of operands, so `{"VERSION"}` with 1 makes VERSION optional and with 0
    // makes it required.
    std::size_t optional_operands = 0;  // how many of the last operands may be left out
    std::set<std::string> flags;
    // Valued options take their value either after '=' or as the following word; flags take none.
    std::set<std::string> valued;  // options that take a value
    std::string summary;
    std::string details;
};

// Built once, on the first call, and kept for the whole process; form_for and the help listing
// walk it front to back.
const std::vector<Form>& forms() {
    static const std::vector<Form> table = {
        {"devices",
         {},
         0,
         {},
         {},
         "list the pedals on USB and whether this user may open them",
         "Lists every HID interface of the pedal's maker on USB. For the pedal, tells whether this user may "
         "open\n"
         "it, and how to install the USB access rule when not. Exits with 3 when no pedal is connected.\n"},
        {"info", {}, 0, {}, {}, "the pedal's identity, firmware, active profile and features", ""},
        {"live",
         {},
         0,
         {"--once"},
         {"--count"},
         "the three channels' raw readings and outputs",
         "Shows each channel's raw reading and output with a bar, updated in place in a terminal, until "
         "Ctrl+C.\n"
         "  --once      one reading, then exit\n"
         "  --count N   N readings, then exit\n"
         "With --json, one JSON line per reading.\n"},
        {"profile list", {}, 0, {}, {}, "the ten profiles and which one is active", ""},
        {"profile show", {"N"}, 0, {}, {}, "profile N's name, calibration and curves", ""},
        {"profile activate",
         {"N"},
         0,
         {},
         {},
         "make profile N the active profile",
         "Makes profile N the pedal's active profile and reads back that the pedal kept it.\n"},
        {"profile export",
         {"N", "FILE"},
         0,
         {"--with-calibration"},
         {},
         "write profile N to a profile file (.vkt)",
         "Writes profile N's three curves to FILE in the interface's profile file format.\n"
         "  --with-calibration  include the calibrations too (they only fit this pedal; the file then names "
         "it)\n"},
        {"profile import",
         {"FILE", "N"},
         0,
         {"--apply", "--with-calibration"},
         {},
         "store a profile file's curves in profile N",
         "Reads FILE (a .vkt profile file) with the interface's checks, stores its curves in profile N and "
         "reads\n"
         "them back. A file that is refused leaves the pedal untouched.\n"
         "  --apply             also make profile N the active profile\n"
         "  --with-calibration  also take the file's calibrations (they only fit the pedal they were "
         "measured on)\n"},
        {"backup",
         {"FILE"},
         0,
         {},
         {},
         "write all ten profiles and the brake and input settings to FILE",
         "Writes the ten profiles (calibrations, curves, names), the active profile, the brake zero, the "
         "brake\n"
         "linearization and the input response (as far as the pedal's firmware has them) to FILE.\n"},
        {"restore",
         {"FILE"},
         0,
         {"--any-pedal"},
         {"--slots"},
         "write a backup back to the pedal",
         "Writes a backup made by 'backup' to the pedal and reads every part back. The whole file is "
         "checked\n"
         "before anything is written.\n"
         "  --slots LIST  only these profiles, for example 1,3-5 (the pedal-wide settings and the active\n"
         "                profile are then left as they are)\n"
         "  --any-pedal   restore a backup made from another pedal (its calibrations only fit that pedal)\n"},
        {"firmware list",
         {},
         0,
         {},
         {},
         "the firmware this pedal can install, from the signed list",
         "Lists the firmware in the maker's signed list that fits this pedal (its signing key) and this\n"
         "configurator, newest first, with the recommended one and the one on the pedal.\n"},
        {"firmware update",
         {"VERSION"},
         1,
         {},
         {},
         "install the recommended firmware, or VERSION",
         "Downloads and checks the firmware, switches the pedal to update mode, writes it with a progress "
         "bar,\n"
         "waits for the pedal to restart and checks the version it reports. Without VERSION, installs the\n"
         "recommended firmware unless the pedal already has it. Keep the pedal plugged in.\n"
         "Before the pedal is switched, its profiles and brake settings are kept in the data folder; after\n"
         "the update, the ones the new firmware reset are named, with the 'restore' command that puts them\n"
         "back. Nothing is written back unasked.\n"},
    };
    // The reference stays valid for the rest of the program, so callers may keep pointers into the
    // table.
    return table;
}

// Matches the first word, or the first two words for two-word forms, against each form's name, and
// returns the first match. For {"profile", "show", "3"}, "profile show" matches and *used becomes
// 2, so the operands start at index 2. An empty list builds "" and matches no form.
const Form* form_for(const std::vector<std::string>& words, std::size_t* used = nullptr) {
    for (const auto& form : forms()) {
        bool two_words = form.name.find(' ') != std::string::npos;
        std::string named = words.empty() ? "" : words[0];
        if (two_words && words.size() >= 2) named += " " + words[1];
        if (named == form.name) {
            // The number of words the name took, so the caller can count operands from there.
            if (used) *used = two_words ? 2 : 1;
            return &form;
        }
    }
    return nullptr;
}

// Builds "PROGRAM NAME OPERANDS [FLAGS] [OPTIONS VALUE]", with the optional operands in brackets.
std::string usage_line(const Form& form, const std::string& program) {
    std::string line = program + " " + form.name;
    for (std::size_t index = 0; index < form.operands.size(); ++index) {
        // An operand is optional when it is among the last optional_operands entries: for
        // "firmware update" index 0 plus 1 reaches the size 1, so it is shown as "[VERSION]".
        bool optional = index + form.optional_operands >= form.operands.size();
        line += optional ? " [" + form.operands[index] + "]" : " " + form.operands[index];
    }
    // Flags and valued options come from std::set, so they are listed in alphabetical order.
    for (const auto& flag : form.flags) line += " [" + flag + "]";
    for (const auto& option : form.valued)
        line += " [" + option + " " + (option == "--slots" ? "LIST" : "N") + "]";
    return line;
}

// The bare --simulated-pedal and the "=" forms of the simulated pedal's options are passed on to
// the core's own option parsing. "--simulated-pedal-memory=" does not match, because a '-' and not
// '=' follows "pedal".
bool is_program_option(const std::string& word) {
    return word == "--simulated-pedal" || word.starts_with("--simulated-pedal=") ||
           word.starts_with("--simulated-min-app=") || word.starts_with("--simulated-fault=");
}

}  // namespace

// Walks the words once, in order. --json and --help may appear anywhere, the simulated pedal
// options are set aside for the core, other long options are stored with their values, and
// everything else becomes an operand. It returns a problem text instead of arguments on the first
// word it cannot take.
ParsedArguments parse_arguments(const std::vector<std::string>& words) {
    Arguments arguments;
    std::set<std::string> valued;
    // Every option that any form takes a value for is known as valued here, whatever the
    // subcommand; whether this subcommand accepts it is left to usage_problem.
    for (const auto& form : forms()) valued.insert(form.valued.begin(), form.valued.end());
    for (std::size_t index = 0; index < words.size(); ++index) {
        const std::string& word = words[index];
        if (word == "--json") {
            arguments.json = true;
        } else if (word == "--help" || word == "-h") {
            arguments.help = true;
        } else if (is_program_option(word)) {
            arguments.program_options.push_back(word);
        } else if (word.starts_with("--simulated-pedal-memory=")) {
            // Everything after the first '=', so "--simulated-pedal-memory=a=b" names the file
            // "a=b".
            arguments.simulated_memory = word.substr(word.find('=') + 1);
            if (arguments.simulated_memory->empty())
                return {std::nullopt, "--simulated-pedal-memory takes a file name"};
        } else if (word == "--") {
            arguments.words.insert(arguments.words.end(), words.begin() + static_cast<long>(index) + 1,
                                   words.end());
            break;
        } else if (word.starts_with("--")) {
            auto equals = word.find('=');
            std::string name = word.substr(0, equals);
            if (valued.count(name)) {
                if (equals != std::string::npos) {
                    arguments.options[name] = word.substr(equals + 1);
                } else if (index + 1 < words.size() && !words[index + 1].starts_with("--")) {
                    arguments.options[name] = words[++index];
                } else {
                    // A valued option at the end of the words, or one followed by another long
                    // option, has no value.
                    return {std::nullopt, fmt::format("{} needs a value", name)};
                }
            } else {
                if (equals != std::string::npos)
                    return {std::nullopt, fmt::format("{} takes no value", name)};
                // A flag is recorded with an empty value; giving it twice leaves the same single
                // entry.
                arguments.options[name] = "";
            }
        } else if (word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1]))) {
            return {std::nullopt, fmt::format("unknown option \"{}\"", word)};
        } else {
            arguments.words.push_back(word);
        }
    }
    // The memory file is only used with the simulated pedal, so either the bare or the "=" form of
    // --simulated-pedal must also be present.
    if (arguments.simulated_memory &&
        std::none_of(arguments.program_options.begin(), arguments.program_options.end(),
                     [](const std::string& option) { return option.starts_with("--simulated-pedal"); }))
        return {std::nullopt, "--simulated-pedal-memory needs --simulated-pedal"};
    // Success carries an empty problem text.
    return {std::move(arguments), ""};
}

// Assumes parse_arguments has already run and checks its result against the matching form. It
// returns the first problem found: an unknown command, too few operands, too many, or an option
// the form does not take.
std::optional<std::string> usage_problem(const Arguments& arguments) {
    std::size_t used = 0;
    const Form* form = form_for(arguments.words, &used);
    // "profile" and "firmware" are groups, not forms, so a missing or wrong second word gets a
    // message naming the group.
    if (!form) {
        if (!arguments.words.empty() && (arguments.words[0] == "profile"))
            return arguments.words.size() < 2
                       ? "profile needs one of: list, show, activate, export, import"
                       : fmt::format("profile has no subcommand \"{}\"", arguments.words[1]);
        if (!arguments.words.empty() && (arguments.words[0] == "firmware"))
            return arguments.words.size() < 2
                       ? "firmware needs one of: list, update"
                       : fmt::format("firmware has no subcommand \"{}\"", arguments.words[1]);
        // With no words at all the message names the empty string as the unknown command.
        return fmt::format("unknown command \"{}\"", arguments.words.empty() ? "" : arguments.words[0]);
    }
    // The words after the command's own one or two words; form_for already guarantees there are at
    // least `used` words.
    std::size_t operands = arguments.words.size() - used;
    // The operands that may not be left out; for "firmware update" this is 1 - 1 = 0.
    std::size_t least = form->operands.size() - form->optional_operands;
    // The message lists the operands still missing: "profile export 3" has 1 operand against 2
    // required, so it says "profile export needs FILE".
    if (operands < least)
        return fmt::format(
            "{} needs {}", form->name,
            fmt::join(form->operands.begin() + static_cast<long>(operands), form->operands.end(), " "));
    // Only the first surplus word is named, the one just past the form's operands.
    if (operands > form->operands.size())
        return fmt::format("{} takes no operand \"{}\"", form->name,
                           arguments.words[used + form->operands.size()]);
    // --json and --help are never stored in options, so this check cannot refuse them.
    for (const auto& [name, value] : arguments.options) {
        if (!form->flags.count(name) && !form->valued.count(name))
            return fmt::format("{} has no option {}", form->name, name);
    }
    return std::nullopt;
}

// A matched form gets its usage line, summary, details and exit codes. The word "profile" on its
// own gets a listing of the profile actions, and no words get the full overview. Any other
// unmatched first word gets nothing, and the caller reports it as an unknown command.
std::optional<std::string> help_for(const std::vector<std::string>& words, const std::string& program) {
    if (const Form* form = form_for(words)) {
        std::string text = "Usage: " + usage_line(*form, program) + " [--json]\n\n" + form->summary + ".\n";
        // Details already end in their own newline, so the exit status line follows after a blank
        // line.
        if (!form->details.empty()) text += "\n" + form->details;
        text += "\nExit status: 0 done, 1 failed, 2 usage error, 3 no pedal.\n";
        return text;
    }
    bool profile = !words.empty() && words[0] == "profile";
    // Only the profile group has its own listing; "firmware" on its own or an unknown word returns
    // nothing here.
    if (!words.empty() && !profile) return std::nullopt;
    std::string text =
        profile ? fmt::format("Usage: {} profile ACTION [ARGUMENTS] [--json]\n\nActions:\n", program)
                : fmt::format("Usage: {} [--simulated-pedal] COMMAND [ARGUMENTS] [--json]\n\nCommands:\n",
                              program);
    for (const auto& form : forms()) {
        // In the profile listing only forms whose names start with "profile " are listed.
        if (profile && !form.name.starts_with("profile ")) continue;
        // usage_line with an empty program name starts with a space, which substr(1) removes; the
        // usage text is padded to 52 columns so the summaries line up.
        text += fmt::format("  {:<52} {}\n", usage_line(form, "").substr(1), form.summary);
    }
    text +=
        "\nOptions for every command:\n"
        "  --json             answer in JSON for scripts (errors as {\"error\": text})\n"
        "  --simulated-pedal  use the built-in simulated pedal instead of USB\n"
        "  --help             this help; COMMAND --help for the command's own\n"
        "\nExit status: 0 done, 1 failed, 2 usage error, 3 no pedal.\n";
    return text;
}

}  // namespace vkt::cli
