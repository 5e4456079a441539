#include "core/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace vkt::core {
namespace {

using Clock = std::chrono::steady_clock;

// How long the output of an ended child is still read, and how long a killed child is waited for, before
// the run gives up on it: a process stuck in the kernel (a USB transfer) may not die at once.
constexpr auto kDrainAfterExit = std::chrono::milliseconds(1000);
constexpr auto kGraceAfterKill = std::chrono::milliseconds(2000);
constexpr auto kPollSlice = std::chrono::milliseconds(50);

std::string error_text(int error_number) {
    return std::generic_category().message(error_number);
}

StartError start_error(std::string_view program, int error_number) {
    return {error_number, std::string(program) + ": " + error_text(error_number)};
}

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

bool make_pipe(Fd& read_end, Fd& write_end) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    read_end.reset(ends[0]);
    write_end.reset(ends[1]);
    return true;
}

// Runs in the forked child before exec: only async-signal-safe calls from here on.
[[noreturn]] void become_program(const char* path, char* const* argv, pid_t parent, int input, int output,
                                 int errors, int report, const std::vector<int>& inherited) {
    ::setpgid(0, 0);
    // The child dies with the thread that waits for it; the check closes the race with a parent that
    // was gone before the request was made.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number)
        ::sigaction(signal_number, &standard, nullptr);
    if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(errors, 2) < 0) {
        int failure = errno;
        (void)!::write(report, &failure, sizeof failure);
        ::_exit(127);
    }
    // Descriptors the program opened elsewhere without close-on-exec must not leak into the child.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    for (int fd : inherited) ::fcntl(fd, F_SETFD, 0);
    ::execve(path, argv, environ);
    int failure = errno;
    (void)!::write(report, &failure, sizeof failure);
    ::_exit(127);
}

// Owns a started child until it is reaped; a run left early (an exception from the output callback)
// kills and reaps it here, so that no child outlives its run.
class RunningChild {
  public:
    explicit RunningChild(pid_t pid) : pid_(pid) {}
    RunningChild(const RunningChild&) = delete;
    RunningChild& operator=(const RunningChild&) = delete;
    ~RunningChild() {
        if (reaped_) return;
        kill_group();
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

    pid_t pid() const { return pid_; }
    void kill_group() const { ::kill(-pid_, SIGKILL); }

    // Whether the child has ended, without reaping it: its id, and so its group's, stays taken meanwhile.
    bool ended() const {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid_;
    }

    int reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        return status;
    }

    // A killed child that would not die is left to a thread of its own, so that it is reaped whenever it
    // does.
    void abandon() {
        reaped_ = true;
        std::thread([pid = pid_] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }

  private:
    pid_t pid_;
    bool reaped_ = false;
};

}  // namespace

std::optional<std::filesystem::path> find_program(std::string_view name) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string_view::npos) return std::filesystem::path(name);
    const char* search = std::getenv("PATH");
    std::string_view folders = search ? search : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        auto end = folders.find(':');
        auto folder = folders.substr(0, end);
        // An empty entry would mean the current folder, which is never searched.
        if (!folder.empty()) {
            auto candidate = std::filesystem::path(folder) / name;
            std::error_code ignored;
            if (std::filesystem::is_regular_file(candidate, ignored) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (end == std::string_view::npos) return std::nullopt;
        folders.remove_prefix(end + 1);
    }
}

ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options) {
    ChildResult result;
    if (argv.empty()) {
        result.start_error = start_error("(no program)", EINVAL);
        return result;
    }
    auto path = find_program(argv.front());
    if (!path) {
        result.start_error = start_error(argv.front(), ENOENT);
        return result;
    }

    Fd null_input;
    if (!options.standard_input) null_input.reset(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    int input = options.standard_input.value_or(null_input.get());
    if (options.standard_input && input < 0) {
        result.start_error = start_error(argv.front(), EBADF);
        return result;
    }
    Fd output_read, output_write, errors_read, errors_write, report_read, report_write;
    if (input < 0 || !make_pipe(output_read, output_write) || !make_pipe(errors_read, errors_write) ||
        !make_pipe(report_read, report_write)) {
        result.start_error = start_error(argv.front(), errno);
        return result;
    }
    std::vector<char*> arguments;
    for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    std::string program = path->string();

    pid_t parent = ::getpid();
    auto started = Clock::now();
    pid_t pid = ::fork();
    if (pid < 0) {
        result.start_error = start_error(argv.front(), errno);
        return result;
    }
    if (pid == 0)
        become_program(program.c_str(), arguments.data(), parent, input, output_write.get(),
                       errors_write.get(), report_write.get(), options.inherited_fds);

    RunningChild child(pid);
    // Set from this side too, so that a kill of the group never misses a child that has not run yet.
    ::setpgid(pid, pid);
    output_write.reset();
    errors_write.reset();
    report_write.reset();
    null_input.reset();

    int exec_failure = 0;
    ssize_t got = 0;
    while ((got = ::read(report_read.get(), &exec_failure, sizeof exec_failure)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof exec_failure)) {
        child.reap();
        result.start_error = start_error(argv.front(), exec_failure);
        return result;
    }

    std::array<Fd*, 2> streams{&output_read, &errors_read};
    std::array<OutputStream, 2> kinds{OutputStream::StandardOutput, OutputStream::StandardError};
    std::array<std::string*, 2> kept{&result.standard_output, &result.standard_error};
    std::optional<Clock::time_point> deadline;
    if (options.time_limit) deadline = started + *options.time_limit;
    std::optional<Clock::time_point> ended_at, killed_at;
    std::array<char, 65536> buffer;

    while (true) {
        auto now = Clock::now();
        if (!ended_at && child.ended()) {
            ended_at = now;
            // An end seen only after the limit passed is still a run that took too long.
            if (deadline && now >= *deadline) result.timed_out = true;
            // Whatever the child left running in its group goes with it, and so do their hold on the pipes.
            child.kill_group();
        }
        bool streams_open = output_read || errors_read;
        if (ended_at && (!streams_open || now - *ended_at > kDrainAfterExit)) break;
        if (killed_at && !ended_at && now - *killed_at > kGraceAfterKill) break;
        if (deadline && !killed_at && !ended_at && now >= *deadline) {
            child.kill_group();
            killed_at = now;
            result.timed_out = true;
        }

        auto wait = kPollSlice;
        if (deadline && !killed_at && !ended_at)
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*deadline - now));
        std::array<pollfd, 2> watched{};
        nfds_t count = 0;
        std::array<std::size_t, 2> which{};
        for (std::size_t i = 0; i < streams.size(); ++i) {
            if (!*streams[i]) continue;
            watched[count] = {streams[i]->get(), POLLIN, 0};
            which[count++] = i;
        }
        int ready = ::poll(watched.data(), count, static_cast<int>(std::max<std::int64_t>(wait.count(), 0)));
        if (ready <= 0) continue;
        for (nfds_t slot = 0; slot < count; ++slot) {
            if (watched[slot].revents == 0) continue;
            std::size_t i = which[slot];
            ssize_t taken = ::read(streams[i]->get(), buffer.data(), buffer.size());
            if (taken < 0 && errno == EINTR) continue;
            if (taken <= 0) {
                streams[i]->reset();
                continue;
            }
            std::string_view piece(buffer.data(), static_cast<std::size_t>(taken));
            if (options.keep_output) kept[i]->append(piece);
            if (options.on_output) options.on_output(kinds[i], piece);
        }
    }

    if (!ended_at) {
        child.abandon();
        return result;
    }
    int status = child.reap();
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

}  // namespace vkt::core
