// Runs another program as a child: started from an argument list (never through a shell), in a process
// group of its own, with its standard output and error read as they arrive, an optional time limit after
// which the whole group is killed, and its end reported as an exit code or a signal.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vkt::core {

enum class OutputStream { StandardOutput, StandardError };

struct ChildOptions {
    // Measured from the start; when it passes, the child's process group is killed.
    std::optional<std::chrono::milliseconds> time_limit;
    // Called on the calling thread with each piece of output, in the order it was read.
    std::function<void(OutputStream, std::string_view)> on_output;
    // Whether the result keeps a copy of all output as well.
    bool keep_output = true;
    // Descriptors the program inherits under their own numbers; every other one is closed at its start.
    std::vector<int> inherited_fds;
    // What the program reads as its standard input, read from the descriptor's current position (the
    // descriptor is shared, not copied); nothing: an empty input.
    std::optional<int> standard_input;
};

// Why a program never ran: the failing step's errno and a text that names the program.
struct StartError {
    int error_number = 0;
    std::string text;
};

struct ChildResult {
    std::optional<StartError> start_error;  // set: the program never ran and nothing else is set
    std::optional<int> exit_code;           // set when the program exited
    std::optional<int> signal;              // set when a signal ended it
    bool timed_out = false;                 // the limit passed before its end was seen (the group is killed)
    std::string standard_output;
    std::string standard_error;
};

// The executable file `name` names: itself when it holds a "/", else the first match on PATH.
std::optional<std::filesystem::path> find_program(std::string_view name);

// Starts `argv` (argv[0] is resolved with find_program), feeds it `options.standard_input` or nothing, and
// waits for its end. Blocks
// the calling thread, which must therefore be the one that waits: the child is tied to it and is killed
// if the thread, or the whole program, ends first.
ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

}  // namespace vkt::core
