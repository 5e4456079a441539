// The command line's words taken apart: the program's own options (the simulated pedal), the output form,
// the subcommand's words and its options, checked against what each subcommand takes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vkt::cli {

struct Arguments {
    std::vector<std::string> words;               // the subcommand and its operands, in order
    std::map<std::string, std::string> options;   // "--apply" -> "", "--slots" -> "1,3-5"
    std::vector<std::string> program_options;     // --simulated-pedal and its relatives, for the core
    std::optional<std::string> simulated_memory;  // --simulated-pedal-memory=FILE
    bool json = false;
    bool help = false;
    bool has(const std::string& option) const { return options.count(option) != 0; }
};

struct ParsedArguments {
    std::optional<Arguments> arguments;
    std::string problem;  // a usage error when there are no arguments
};

ParsedArguments parse_arguments(const std::vector<std::string>& words);

// The subcommand's help, or the overview when `words` names none; nothing for an unknown subcommand.
std::optional<std::string> help_for(const std::vector<std::string>& words, const std::string& program);

// Checks the operands and options against the subcommand's form; the usage error, or nothing.
std::optional<std::string> usage_problem(const Arguments& arguments);

}  // namespace vkt::cli
