// The child-process runner on real programs (/bin/sh): how a run ends, its output, the time limit and the
// process group, and programs that can't be started.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/child_process.h"
#include "core/sealed_copy.h"
#include "support/temp_dir.h"

namespace vkt::core {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Runs real shell scripts through run_child and checks the ChildResult it returns: the exit code
// or signal, kept and streamed output, the time limit, the fate of the process group and of the
// child when its parent dies, and start errors. shell wraps a script as /bin/sh -c so that each
// test states only the script, and it passes the options on unchanged. find_program is checked
// against a PATH built for the test and put back right after the lookups.
ChildResult shell(const std::string& script, ChildOptions options = {}) {
    return run_child({"/bin/sh", "-c", script}, options);
}

TEST(RunChild, ReportsHowTheProgramEnded) {
    struct Case {
        std::string script;
        std::optional<int> exit_code;
        std::optional<int> signal;
    };
    // exit 127 is an ordinary exit code here, not a start failure; kill $$ makes the shell signal
    // itself, so no exit code is reported.
    const Case cases[] = {
        {"exit 0", 0, std::nullopt},
        {"exit 3", 3, std::nullopt},
        {"exit 127", 127, std::nullopt},
        {"kill -TERM $$", std::nullopt, SIGTERM},
        {"kill -KILL $$", std::nullopt, SIGKILL},
    };
    for (const auto& c : cases) {
        auto result = shell(c.script);
        EXPECT_FALSE(result.start_error) << c.script;
        EXPECT_EQ(result.exit_code, c.exit_code) << c.script;
        EXPECT_EQ(result.signal, c.signal) << c.script;
        EXPECT_FALSE(result.timed_out) << c.script;
    }
}

TEST(RunChild, PassesArgumentsAsTheyAreWithoutAShell) {
    // Shell syntax in an argument is only text to the program.
    auto result = run_child({"/bin/sh", "-c", "printf '%s|' \"$@\"", "sh", "a b", "$(touch x)", "; exit 9"});
    EXPECT_EQ(result.exit_code, 0);
    // sh takes "sh" as $0, so "$@" holds the three later arguments, each printed with a | after
    // it; neither the touch nor the exit ever runs.
    EXPECT_EQ(result.standard_output, "a b|$(touch x)|; exit 9|");
}

TEST(RunChild, KeepsBothStreamsApartAndHandsEachPieceToTheCallbackInOrder) {
    std::string seen_output, seen_errors;
    ChildOptions options;
    options.on_output = [&](OutputStream stream, std::string_view piece) {
        (stream == OutputStream::StandardOutput ? seen_output : seen_errors).append(piece);
    };
    // The 200000 x's exceed a pipe's buffer, so the child can only finish if its output is read
    // while it runs.
    auto result =
        shell("echo one; echo oops >&2; sleep 0.1; printf 'two\\r'; head -c 200000 /dev/zero | tr '\\0' x",
              options);
    EXPECT_EQ(result.exit_code, 0);
    // \r stays as it is: "one\n" and "two\r" make the first 8 bytes, ahead of the 200000 x's.
    EXPECT_EQ(result.standard_output.substr(0, 8), "one\ntwo\r");
    EXPECT_EQ(result.standard_output.size(), 8u + 200000u)
        << "output larger than a pipe's buffer arrives whole";
    EXPECT_EQ(result.standard_error, "oops\n");
    EXPECT_EQ(seen_output, result.standard_output);
    EXPECT_EQ(seen_errors, result.standard_error);

    // With keep_output off, the callback still receives every piece while the result's
    // standard_output stays empty.
    options.keep_output = false;
    seen_output.clear();
    auto unkept = shell("echo only-the-callback", options);
    EXPECT_EQ(unkept.standard_output, "");
    EXPECT_EQ(seen_output, "only-the-callback\n");
}

TEST(RunChild, ReadsNoInput) {
    auto result = shell("cat; echo end");
    EXPECT_EQ(result.standard_output, "end\n") << "standard input is empty, so cat ends at once";
}

// A sealed copy as standard input: the program reads exactly its bytes (more than a pipe holds, NULs too),
// and neither it nor anyone else can change them for whoever reads the copy next.
TEST(RunChild, ReadsTheSealedCopyItIsGivenAndCannotChangeIt) {
    std::string bytes(200000, '\0');
    // Since 131 is odd, i * 131 % 256 walks through all 256 byte values, NUL included: i = 0 gives
    // 0, i = 1 gives 131, i = 2 gives 262 - 256 = 6.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 % 256);
    auto copy = SealedCopy::make("input-test", bytes);
    ASSERT_TRUE(copy) << copy.error();
    ChildOptions options;
    options.standard_input = copy->fd();

    // The overwrite is tried first and then an append, both through /dev/stdin; both must fail
    // with text on standard error, and wc must still count all 200000 bytes.
    auto overwrite =
        shell("printf changed >/dev/stdin || printf changed >>/dev/stdin; cat /dev/stdin | wc -c", options);
    EXPECT_NE(overwrite.standard_error, "");
    EXPECT_EQ(overwrite.standard_output, std::to_string(bytes.size()) + "\n");

    // Rewinding makes the second run start at the copy's first byte, whatever offset the first run
    // left behind.
    ASSERT_EQ(::lseek(copy->fd(), 0, SEEK_SET), 0);
    auto read = shell("cat", options);
    EXPECT_EQ(read.exit_code, 0);
    EXPECT_TRUE(read.standard_output == bytes) << "read " << read.standard_output.size() << " bytes";

    // -1 is no descriptor at all: the runner reports it as a start error with EBADF instead of
    // running cat.
    options.standard_input = -1;
    auto unreadable = shell("cat", options);
    ASSERT_TRUE(unreadable.start_error);
    EXPECT_EQ(unreadable.start_error->error_number, EBADF);
}

TEST(RunChild, KillsTheWholeGroupWhenTheTimeLimitPasses) {
    // The background sleep holds the output pipe too: the run only returns promptly if the group dies.
    ChildOptions options;
    options.time_limit = 300ms;
    auto started = std::chrono::steady_clock::now();
    auto result = shell("echo before; sleep 30 & sleep 30", options);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(result.timed_out);
    // A timed-out run reports the kill signal and no exit code.
    EXPECT_EQ(result.signal, SIGKILL);
    EXPECT_FALSE(result.exit_code);
    EXPECT_EQ(result.standard_output, "before\n") << "output before the kill is kept";
    // The run takes at least the limit, but far less than the 30 s the sleeps would take.
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 5s);
}

TEST(RunChild, EndsWhatTheChildLeftRunningInItsGroup) {
    testing::TempDir folder;
    auto marker = folder.path() / "survived";
    auto started = std::chrono::steady_clock::now();
    // The subshell is left running in the child's group after the shell exits; if it lived past 1
    // s it would create the marker.
    auto result = shell("(sleep 1; touch '" + marker.string() + "') & exit 0");
    EXPECT_EQ(result.exit_code, 0);
    // Returning within 900 ms shows the run did not wait out the 1 s leftover.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 900ms) << "the run waited for the leftover";
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the leftover kept running after its parent ended";
}

// Whether a process is still running: gone, or a zombie nobody has reaped yet, is not.
bool running(pid_t pid) {
    // The stat line reads "pid (name) state ...", and the name itself may hold ") ", so the last
    // such pair marks where the state letter follows.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    auto state_at = line.rfind(") ");
    return state_at != std::string::npos && line.at(state_at + 2) != 'Z';
}

TEST(RunChild, TheChildDiesWithTheProgram) {
    testing::TempDir folder;
    auto pid_file = folder.path() / "pid";
    // exec turns the shell into sleep without changing its pid, so the pid file names the very
    // process that must end.
    std::vector<std::string> argv{"/bin/sh", "-c", "echo $$ > '" + pid_file.string() + "'; exec sleep 30"};
    // The forked process plays the program that starts the child; killing it with SIGKILL runs
    // none of its code on the way out, so the test shows whether the child ends without any
    // clean-up by its parent.
    pid_t program = ::fork();
    ASSERT_GE(program, 0);
    // run_child blocks here on the 30 s sleep; _exit keeps the forked copy out of gtest's teardown
    // and the destructors if it ever returns.
    if (program == 0) {
        run_child(argv);
        ::_exit(0);
    }
    pid_t child = 0;
    // Poll up to 100 × 50 ms = 5 s for the pid; a failed read from a missing or empty file leaves
    // child at 0.
    for (int i = 0; i < 100 && child == 0; ++i) {
        std::this_thread::sleep_for(50ms);
        std::ifstream(pid_file) >> child;
    }
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    ASSERT_GT(child, 0) << "the child never started";
    bool gone = false;
    // Wait up to 40 × 50 ms = 2 s for the child to go; a zombie already counts as gone.
    for (int i = 0; i < 40 && !gone; ++i) {
        gone = !running(child);
        if (!gone) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(gone) << "the child outlived the program that started it";
    // Keep a failed check from leaving a 30 s sleep behind.
    if (!gone) ::kill(child, SIGKILL);
}

TEST(RunChild, AProgramWithinItsLimitIsNotTimedOut) {
    ChildOptions options;
    options.time_limit = 5s;
    auto result = shell("exit 4", options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, 4);
}

TEST(RunChild, SaysWhyAProgramCouldNotBeStarted) {
    testing::TempDir folder;
    auto not_a_program = folder.path() / "garbage";
    // The file has executable mode but contents that exec cannot run, so starting it fails with
    // ENOEXEC.
    std::ofstream(not_a_program) << "\x7f\x01\x02 not a program";
    ::chmod(not_a_program.c_str(), 0755);

    struct Case {
        std::string program;
        int error_number;
        std::string text;
    };
    // A bare name is looked up on PATH, and the error text then names the program; a path to a
    // missing file gives the same ENOENT.
    const Case cases[] = {
        {"vkt-no-such-program", ENOENT, "vkt-no-such-program: No such file or directory"},
        {(folder.path() / "missing").string(), ENOENT, "No such file or directory"},
        {not_a_program.string(), ENOEXEC, "Exec format error"},
    };
    for (const auto& c : cases) {
        auto result = run_child({c.program});
        ASSERT_TRUE(result.start_error) << c.program;
        EXPECT_EQ(result.start_error->error_number, c.error_number) << c.program;
        EXPECT_THAT(result.start_error->text, HasSubstr(c.text));
        EXPECT_FALSE(result.exit_code);
        EXPECT_FALSE(result.signal);
    }
}

TEST(FindProgram, SearchesPathForExecutableFilesOnly) {
    testing::TempDir first, second;
    std::ofstream(first.path() / "tool") << "#!/bin/sh\n";  // not executable: skipped
    std::ofstream(second.path() / "tool") << "#!/bin/sh\n";
    ::chmod((second.path() / "tool").c_str(), 0755);
    std::filesystem::create_directory(first.path() / "dir-tool");
    ::chmod((first.path() / "dir-tool").c_str(), 0755);

    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The doubled colon adds an empty entry that the search must step past; in the first folder
    // the file is not executable and dir-tool is a folder, so only the second folder's tool
    // qualifies.
    setenv("PATH", (first.path().string() + "::" + second.path().string()).c_str(), 1);
    auto tool = find_program("tool");
    auto directory = find_program("dir-tool");
    auto absent = find_program("vkt-no-such-program");
    setenv("PATH", saved.c_str(), 1);

    EXPECT_EQ(tool, second.path() / "tool");
    EXPECT_FALSE(directory);
    EXPECT_FALSE(absent);
    // A name holding a slash comes back as given, with no PATH search and no check that the file
    // exists.
    EXPECT_EQ(find_program("/some/where/tool"), std::filesystem::path("/some/where/tool"));
}

}  // namespace
}  // namespace vkt::core
