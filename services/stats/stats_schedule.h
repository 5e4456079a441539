// When the usage statistics are sent: one sender thread for every request (the hourly loop, a command's
// request at once, the delayed run after a failed flash), so that at most one report is in flight. A request
// that arrives while a run is going asks for one more run when it ends, and carries its wish to send events
// into that run. Waits are on a condition variable, so that stop() ends them at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace vkt::services {

class StatsSchedule {
  public:
    using Clock = std::chrono::steady_clock;
    // One sender run; `send_events` says whether a request for sending events came with it.
    using Run = std::function<void(bool send_events)>;

    explicit StatsSchedule(Run run);
    ~StatsSchedule();
    StatsSchedule(const StatsSchedule&) = delete;
    StatsSchedule& operator=(const StatsSchedule&) = delete;

    // Runs the sender `first` from now, then every `interval`.
    void start_loop(std::chrono::milliseconds first, std::chrono::milliseconds interval);
    // A run as soon as the sender is free.
    void request_run(bool send_events);
    // A run `delay` from now.
    void request_run_after(std::chrono::milliseconds delay, bool send_events);
    // Ends the waits and the loop; a run in progress finishes first. Later requests are ignored.
    void stop();

  private:
    void ensure_thread();  // with mutex_ held
    void work();
    void take_due_timers(Clock::time_point now);

    Run run_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool stopping_ = false;
    // The run state besides the thread's own "running": another run is wanted (a request, possibly made
    // while a run was going), and whether that run is to send events.
    bool run_wanted_ = false;
    bool events_wanted_ = false;
    std::optional<Clock::time_point> next_loop_run_;
    std::chrono::milliseconds loop_interval_{0};
    std::multimap<Clock::time_point, bool> delayed_runs_;  // when -> send events
};

}  // namespace vkt::services
