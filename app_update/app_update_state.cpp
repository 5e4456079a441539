/*
 * Holds the update's shared state behind its locks and runs the background check loop and the
 * download tasks against it. Environment::of_this_process fills in this process's surroundings.
 * AppUpdateState reads the status, package and download under one data lock. stop() first ends the
 * loop, then, under the download start lock, takes the current task and the kept threads, so a
 * download being started cannot escape it. A DownloadTask reports only through deliver(), which
 * stop() cannot interleave with.
 */
#include "app_update/app_update_state.h"

#include "core/app_identity.h"
#include "core/build_settings.h"
#include "core/logger.h"
#include "core/paths.h"

namespace vkt::app_update {

Environment Environment::of_this_process() {
    Environment environment;
    environment.data_folder = core::data_dir();
    environment.running_version = std::string(core::kVersion);
    environment.public_key = std::string(build::kUpdaterPublicKey);
    environment.kind = [] { return detect_package_kind(); };
    environment.install_plan = install_plan_for;
    // The real restart returns only when it failed, so its result is always wrapped as the error.
    environment.restart = [](const std::filesystem::path& program) -> core::Expected<void> {
        return std::unexpected(restart_into(program));
    };
    return environment;
}

bool DownloadTask::stop() {
    // Set before the lock is taken, so a download polling stop_requested() sees it even while
    // deliver() holds the lock.
    stop_requested_.store(true);
    std::lock_guard lock(mutex_);
    if (finished_ || stopped_) return false;
    stopped_ = true;
    return true;
}

bool DownloadTask::running() const {
    std::lock_guard lock(mutex_);
    return !finished_ && !stopped_;
}

bool DownloadTask::deliver(const std::function<void()>& report, bool last) {
    std::lock_guard lock(mutex_);
    if (stopped_ || finished_) return false;
    // A last report marks the task finished before it runs, so a stop() waiting on the lock then
    // returns false.
    finished_ = last;
    report();
    return true;
}

AppUpdateState::AppUpdateState(Environment environment)
    : environment_(std::move(environment)), settings_(environment_.data_folder) {}

AppUpdateState::~AppUpdateState() {
    stop();
}

Status AppUpdateState::status() const {
    std::lock_guard lock(data_mutex_);
    return status_;
}

void AppUpdateState::store_status(Status status) {
    std::lock_guard lock(data_mutex_);
    status_ = std::move(status);
}

std::optional<AfterUpdate> AppUpdateState::after_update() const {
    std::lock_guard lock(data_mutex_);
    return after_update_;
}

void AppUpdateState::set_after_update(std::optional<AfterUpdate> after) {
    std::lock_guard lock(data_mutex_);
    after_update_ = std::move(after);
}

void AppUpdateState::keep_package(VerifiedPackage package) {
    std::lock_guard lock(data_mutex_);
    package_ = std::move(package);
}

std::optional<std::string> AppUpdateState::package_version() const {
    std::lock_guard lock(data_mutex_);
    return package_ ? std::optional<std::string>(package_->version) : std::nullopt;
}

std::optional<VerifiedPackage> AppUpdateState::take_package() {
    std::lock_guard lock(data_mutex_);
    return std::exchange(package_, std::nullopt);
}

void AppUpdateState::forget_package() {
    std::lock_guard lock(data_mutex_);
    package_.reset();
}

std::shared_ptr<DownloadTask> AppUpdateState::current_download() const {
    std::lock_guard lock(data_mutex_);
    return download_;
}

void AppUpdateState::replace_download(std::shared_ptr<DownloadTask> task) {
    std::shared_ptr<DownloadTask> older;
    {
        std::lock_guard lock(data_mutex_);
        older = std::exchange(download_, std::move(task));
    }
    // The older task is stopped after the data lock is released, so its own lock is never taken
    // under it.
    if (older) older->stop();
}

std::shared_ptr<DownloadTask> AppUpdateState::take_download() {
    std::lock_guard lock(data_mutex_);
    return std::exchange(download_, nullptr);
}

void AppUpdateState::start_background(std::function<void()> check) {
    std::lock_guard lock(loop_mutex_);
    // Refused once a loop exists or stop() has begun, so a second call, or a call after stop(),
    // starts nothing.
    if (loop_.joinable() || stopping_) return;
    loop_ = std::thread([this, check = std::move(check)] {
        if (!wait_or_stop(environment_.first_check_delay)) return;
        do {
            // A check that fails unexpectedly is logged; the next one comes at its time.
            try {
                check();
            } catch (const std::exception& error) {
                core::log::error("app_update", "App update: the background check failed: {}", error.what());
            }
        } while (wait_or_stop(environment_.check_interval));
    });
}

bool AppUpdateState::wait_or_stop(std::chrono::milliseconds delay) {
    std::unique_lock lock(loop_mutex_);
    // True only when the whole delay passed. The predicate makes a stop that came before the wait
    // return at once.
    return !loop_wake_.wait_for(lock, delay, [this] { return stopping_.load(); });
}

void AppUpdateState::stop() {
    {
        std::lock_guard lock(loop_mutex_);
        // Set under the loop lock so that a waiter between checking the predicate and sleeping
        // cannot miss the notify.
        stopping_.store(true);
    }
    loop_wake_.notify_all();
    // Skipped when stop() runs on the loop's own thread, where join would throw.
    if (loop_.joinable() && loop_.get_id() != std::this_thread::get_id()) loop_.join();
    // Under the start lock, so that a download being started now either sees `stopping_` or is taken here.
    std::shared_ptr<DownloadTask> task;
    std::vector<std::thread> threads;
    {
        std::lock_guard starting(download_start_mutex_);
        task = take_download();
        threads.swap(download_threads_);
    }
    if (task) task->stop();
    for (auto& thread : threads)
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

void AppUpdateState::keep_download_thread(std::thread thread) {
    // Called with the start lock held; a few per session at most, joined by stop().
    download_threads_.push_back(std::move(thread));
}

}  // namespace vkt::app_update
