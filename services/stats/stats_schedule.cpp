/*
 * Runs the sender on one background thread, started by the first request and shared by loop,
 * immediate and delayed requests. Each public method records its request under the mutex and
 * notifies. The worker merges due timers into run_wanted_ and events_wanted_ and runs the sender
 * with the lock released. Otherwise it sleeps until the nearest timer.
 */
#include "services/stats/stats_schedule.h"

#include <utility>

#include "core/logger.h"

namespace vkt::services {

StatsSchedule::StatsSchedule(Run run) : run_(std::move(run)) {}

StatsSchedule::~StatsSchedule() {
    stop();
}

void StatsSchedule::start_loop(std::chrono::milliseconds first, std::chrono::milliseconds interval) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    // A zero or negative interval would keep take_due_timers in its catch-up loop forever, so no
    // loop is started.
    if (interval <= std::chrono::milliseconds::zero()) return;
    next_loop_run_ = Clock::now() + first;
    loop_interval_ = interval;
    ensure_thread();
    wake_.notify_all();
}

void StatsSchedule::request_run(bool send_events) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    run_wanted_ = true;
    // Requests made before the worker takes them merge into one run, which sends events if any of
    // them asked to.
    events_wanted_ = events_wanted_ || send_events;
    ensure_thread();
    wake_.notify_all();
}

void StatsSchedule::request_run_after(std::chrono::milliseconds delay, bool send_events) {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    delayed_runs_.emplace(Clock::now() + delay, send_events);
    ensure_thread();
    wake_.notify_all();
}

void StatsSchedule::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
    }
    // Joining from the worker itself would deadlock, so stop called on the worker thread only sets
    // the flag, and the loop ends after the current run.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void StatsSchedule::ensure_thread() {
    if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
}

void StatsSchedule::take_due_timers(Clock::time_point now) {
    // With a 60-minute interval, a run due at minute 0 and a check at minute 150, one run is
    // wanted and the next due time becomes minute 180.
    if (next_loop_run_ && *next_loop_run_ <= now) {
        run_wanted_ = true;
        // Loop runs missed while a long run was going are made up once, not once for every missed interval.
        while (*next_loop_run_ <= now) *next_loop_run_ += loop_interval_;
    }
    while (!delayed_runs_.empty() && delayed_runs_.begin()->first <= now) {
        run_wanted_ = true;
        events_wanted_ = events_wanted_ || delayed_runs_.begin()->second;
        delayed_runs_.erase(delayed_runs_.begin());
    }
}

void StatsSchedule::work() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        take_due_timers(Clock::now());
        if (run_wanted_) {
            // Both flags are cleared before the lock is released, so a request made during the run
            // sets them again and brings exactly one more run.
            bool send_events = std::exchange(events_wanted_, false);
            run_wanted_ = false;
            lock.unlock();
            // The statistics never stop the program: a run that fails unexpectedly is only logged.
            try {
                run_(send_events);
            } catch (const std::exception& error) {
                core::log::warn("stats", "Usage statistics: {}", error.what());
            }
            lock.lock();
            continue;
        }
        std::optional<Clock::time_point> next = next_loop_run_;
        if (!delayed_runs_.empty() && (!next || delayed_runs_.begin()->first < *next))
            next = delayed_runs_.begin()->first;
        // Every request notifies, so any wake-up is a reason to look at the timers again.
        if (next)
            wake_.wait_until(lock, *next);
        else
            wake_.wait(lock);
    }
}

}  // namespace vkt::services
