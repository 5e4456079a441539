// Stand-ins for the flashing program: a program folder of the test's own whose binaries/vkt-dfu-util is a
// small script, most often one that replays a real dfu-util 0.11 transcript (tests/fixtures/dfu-util), and a
// recorder of the events a flash sends.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/json.h"
#include "firmware/flash/flash_events.h"
#include "firmware/flash/flash_program.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace vkt::testing {

inline std::filesystem::path dfu_util_transcripts() {
    return source_tree() / "tests" / "fixtures" / "dfu-util";
}

// How a replay writes a transcript: all of it at once (several progress frames in one read), or in pieces
// of `piece` bytes with a pause after each (frames cut in the middle, and a carriage return and its line
// feed in separate reads).
struct Pacing {
    int piece = 0;  // 0: all at once
    double pause_seconds = 0.002;
};

class FakeFlashProgram {
  public:
    // `name`: the program's place in the folder (the simulated pedal's flashing program has its own).
    explicit FakeFlashProgram(std::string name = firmware::kFlashProgram) : name_(std::move(name)) {
        std::filesystem::create_directories(folder() / "binaries");
    }

    const std::filesystem::path& folder() const { return folder_.path(); }
    std::filesystem::path program() const { return folder() / name_; }
    // Where scripts leave their command line and how often they ran.
    std::filesystem::path arguments_file() const { return folder() / "arguments"; }
    std::filesystem::path runs_file() const { return folder() / "runs"; }

    // A shell script's line that counts its runs in runs_file(), as the replays do.
    std::string sh_run_counter() const {
        return fmt::format("n=$(cat '{0}' 2>/dev/null || echo 0); echo $((n + 1)) > '{0}'\n",
                           runs_file().string());
    }

    void install(const std::string& script) const {
        std::ofstream(program(), std::ios::trunc) << script;
        ::chmod(program().c_str(), 0755);
    }

    // Replays transcript `name`: its standard output, then its standard error, then its exit code.
    void install_replay(const std::string& name, Pacing pacing = {}) const {
        install_replays({name}, pacing);
    }
    // Replays the first transcript on the first run, the second on the second, and so on.
    void install_replays(const std::vector<std::string>& names, Pacing pacing = {}) const {
        std::string list;
        for (const auto& name : names) list += fmt::format("'{}', ", name);
        install(fmt::format(R"(#!/usr/bin/python3
import os, sys, time
folder = '{folder}'
transcripts = '{transcripts}'
names = [{list}]
with open(os.path.join(folder, 'arguments'), 'w') as f:
    f.write('\n'.join(sys.argv[1:]))
runs = os.path.join(folder, 'runs')
run = int(open(runs).read()) if os.path.exists(runs) else 0
open(runs, 'w').write(str(run + 1))
name = os.path.join(transcripts, names[min(run, len(names) - 1)])
def replay(suffix, fd):
    data = open(name + suffix, 'rb').read()
    piece = {piece} or len(data) or 1
    for start in range(0, len(data), piece):
        os.write(fd, data[start:start + piece])
        if {piece}: time.sleep({pause})
replay('.stdout', 1)
replay('.stderr', 2)
sys.exit(int(open(name + '.exit').read()))
)",
                            fmt::arg("folder", folder().string()),
                            fmt::arg("transcripts", dfu_util_transcripts().string()), fmt::arg("list", list),
                            fmt::arg("piece", pacing.piece), fmt::arg("pause", pacing.pause_seconds)));
    }

    int runs() const {
        std::ifstream file(runs_file());
        int count = 0;
        file >> count;
        return count;
    }
    std::vector<std::string> arguments() const {
        std::ifstream file(arguments_file());
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }

  private:
    std::string name_;
    TempDir folder_;
};

// Keeps every event a flash sends, in order.
class EventRecorder {
  public:
    firmware::FlashEvents events() {
        return firmware::FlashEvents([this](const Json& event) {
            std::lock_guard lock(mutex_);
            events_.push_back(event);
        });
    }
    std::vector<Json> all() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<Json> of_kind(const std::string& kind) const {
        std::vector<Json> found;
        for (const auto& event : all())
            if (event.at("kind") == kind) found.push_back(event);
        return found;
    }
    std::vector<int> percents() const {
        std::vector<int> found;
        for (const auto& event : of_kind("progress")) found.push_back(event.at("percent").get<int>());
        return found;
    }
    std::vector<std::string> stages() const { return texts("stage", "stage"); }
    std::vector<std::string> log_lines() const { return texts("log", "line"); }

  private:
    std::vector<std::string> texts(const std::string& kind, const std::string& member) const {
        std::vector<std::string> found;
        for (const auto& event : of_kind(kind)) found.push_back(event.at(member).get<std::string>());
        return found;
    }

    mutable std::mutex mutex_;
    std::vector<Json> events_;
};

}  // namespace vkt::testing
