// The application update's shared state: the status and the after-update record behind the status lock, the
// verified package, the running download task, the check lock that serialises checks, the settings lock
// around app-update.json, and the background check loop. What this process reads from its surroundings
// (folders, key, package kind, installer, restart) sits in one Environment that tests adjust before use.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_update/app_update_status.h"
#include "app_update/package_kind.h"
#include "app_update/updater.h"
#include "core/expected.h"
#include "core/guarded.h"

namespace vkt::app_update {

inline constexpr std::chrono::seconds kFirstCheckDelay{2};
inline constexpr std::chrono::hours kCheckInterval{6};

struct Environment {
    std::filesystem::path data_folder;
    std::string running_version;
    std::string public_key;
    std::function<std::optional<PackageKind>()> kind;
    std::function<InstallPlan(PackageKind)> install_plan;
    // Starts the installed program in this process's place: the real one returns only on failure, with why;
    // a test's stand-in succeeds to say that it restarted.
    std::function<core::Expected<void>(const std::filesystem::path& program)> restart;
    std::chrono::milliseconds first_check_delay = kFirstCheckDelay;
    std::chrono::milliseconds check_interval = kCheckInterval;

    // This process: the per-user data folder, the program's version, the build's key, the detected kind.
    static Environment of_this_process();
};

// One download of a package on a thread of its own. Once stopped it never touches the application's state
// again, so that cancel, a new offer or the program's end need not wait for a transfer that hangs.
class DownloadTask {
  public:
    // Stops the task unless it has already delivered its result; true when it was stopped by this call.
    bool stop();
    bool stop_requested() const { return stop_requested_.load(); }
    bool running() const;
    // Runs `report` unless the task was stopped, keeping stop() out meanwhile; `last` marks the result.
    bool deliver(const std::function<void()>& report, bool last = false);

  private:
    mutable std::mutex mutex_;
    bool stopped_ = false;
    bool finished_ = false;
    std::atomic<bool> stop_requested_{false};
};

class AppUpdateState {
  public:
    AppUpdateState() : AppUpdateState(Environment::of_this_process()) {}
    explicit AppUpdateState(Environment environment);
    ~AppUpdateState();
    AppUpdateState(const AppUpdateState&) = delete;
    AppUpdateState& operator=(const AppUpdateState&) = delete;

    // Set before the first check, download or command.
    Environment& environment() { return environment_; }

    Status status() const;
    void store_status(Status status);
    std::optional<AfterUpdate> after_update() const;
    void set_after_update(std::optional<AfterUpdate> after);

    // The verified package, kept until it is installed or forgotten.
    void keep_package(VerifiedPackage package);
    std::optional<std::string> package_version() const;
    std::optional<VerifiedPackage> take_package();
    void forget_package();

    // The running download task: replaced (the older one stopped), taken out, or stopped.
    std::shared_ptr<DownloadTask> current_download() const;
    void replace_download(std::shared_ptr<DownloadTask> task);
    std::shared_ptr<DownloadTask> take_download();
    // Keeps the thread that runs a download, so that stop() can wait for it: a stopped download ends
    // promptly.
    void keep_download_thread(std::thread thread);

    // Serialises checks; also orders status changes with their events.
    std::mutex& check_lock() { return check_mutex_; }
    std::mutex& event_order() { return event_mutex_; }
    // Keeps two starts of the download from both starting one.
    std::mutex& download_start() { return download_start_mutex_; }
    // The lock around app-update.json; nothing when it cannot be taken.
    std::optional<core::Guarded<std::filesystem::path>::Access> settings_lock() { return settings_.lock(); }

    // Runs `check` after the first delay and then at every interval, until stop(). Once only.
    void start_background(std::function<void()> check);
    bool stopping() const { return stopping_.load(); }
    // Ends the background loop (waiting for a check under way), stops the download and waits for its thread.
    // Nothing starts later.
    void stop();

  private:
    bool wait_or_stop(std::chrono::milliseconds delay);

    Environment environment_;
    mutable std::mutex data_mutex_;
    Status status_;
    std::optional<AfterUpdate> after_update_;
    std::optional<VerifiedPackage> package_;
    std::shared_ptr<DownloadTask> download_;
    std::vector<std::thread> download_threads_;  // under download_start_mutex_

    std::mutex check_mutex_;
    std::mutex event_mutex_;
    std::mutex download_start_mutex_;
    core::Guarded<std::filesystem::path> settings_;

    std::mutex loop_mutex_;
    std::condition_variable loop_wake_;
    std::atomic<bool> stopping_{false};
    std::thread loop_;
};

}  // namespace vkt::app_update
