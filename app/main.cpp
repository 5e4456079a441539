// The program entry: chooses the face (window, headless or command line) and opens the log first.
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/cli/cli.h"
#include "app/command_schema.h"
#include "app/options.h"
#include "app/stdio_host.h"
#include "app/window/window_face.h"
#include "core/app_identity.h"
#include "core/logger.h"
#include "core/paths.h"

int main(int argc, char** argv) {
    using namespace vkt::core;
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string program = argc > 0 ? argv[0] : "vkt-configurator";
    // A subcommand word means the command line: one task, no window.
    if (vkt::cli::wants_command_line(arguments)) return vkt::cli::run_command_line(arguments, program);
    auto parsed = parse_command_line(arguments);
    switch (parsed.action) {
        case ParsedCommandLine::Action::PrintHelp:
            std::cout << help_text(program);
            return 0;
        case ParsedCommandLine::Action::PrintVersion:
            std::cout << kProductName << ' ' << kVersion << '\n';
            return 0;
        case ParsedCommandLine::Action::PrintCommandSchema:
            std::cout << command_schema().dump(2) << '\n';
            return 0;
        case ParsedCommandLine::Action::Refuse:
            std::cerr << program << ": " << parsed.problem << "\nTry '" << program << " --help'.\n";
            return 2;
        case ParsedCommandLine::Action::Run:
            break;
    }
    const Options& options = parsed.options;
    // Standard output belongs to the headless protocol, so that face logs to standard error.
    log::open(log_dir(), options.headless ? log::Console::StandardError : log::Console::StandardOutput);
    log::info("app", "{} {} starting ({} face)", kProductName, kVersion,
              options.headless ? "headless" : "window");

    int status = 0;
    if (options.headless) {
        // Buffered standard streams: in step with C's stdio, std::cin takes its input one getc() at a time,
        // which a long line skipped to its newline makes felt. Nothing has used them yet.
        std::ios::sync_with_stdio(false);
        NoDesktop desktop;
        App app(options, desktop);
        app.run_setup_steps();
        status = run_stdio_host(app, std::cin, std::cout);
        app.begin_exit();
    } else {
        status = run_window_face(options);
    }
    log::close();
    return status;
}
