#include "core/worker_pool.h"

#include <pthread.h>

namespace vkt::core {

WorkerPool::WorkerPool(std::string name, std::size_t max_threads, std::chrono::milliseconds idle_time)
    : name_(std::move(name)), max_threads_(max_threads), idle_time_(idle_time) {}

WorkerPool::~WorkerPool() {
    std::deque<std::function<void()>> abandoned;
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        abandoned.swap(queue_);
        threads.swap(threads_);
    }
    wake_.notify_all();
    abandoned.clear();
    for (auto& thread : threads) {
        if (thread.joinable()) thread.join();
    }
}

void WorkerPool::submit(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(task));
    if (idle_threads_ >= queue_.size() || live_threads_ >= max_threads_) {
        lock.unlock();
        wake_.notify_one();
        return;
    }
    // Threads that ended on their own left their std::thread behind; reap them before adding one.
    std::erase_if(threads_, [](std::thread& thread) { return !thread.joinable(); });
    ++live_threads_;
    try {
        threads_.emplace_back([this] { work(); });
    } catch (...) {
        // No thread to run it: take the task back so that the caller's failure is the only outcome.
        --live_threads_;
        queue_.pop_back();
        throw;
    }
    pthread_setname_np(threads_.back().native_handle(), name_.substr(0, 15).c_str());
}

void WorkerPool::wait_idle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_tasks_ == 0; });
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_threads_;
        bool has_work = wake_.wait_for(lock, idle_time_, [this] { return stopping_ || !queue_.empty(); });
        --idle_threads_;
        if (stopping_ || !has_work) break;
        auto task = std::move(queue_.front());
        queue_.pop_front();
        ++running_tasks_;
        lock.unlock();
        try {
            task();
        } catch (...) {
            // A task reports its own failures; one that escapes must not take the whole pool down.
        }
        task = nullptr;
        lock.lock();
        --running_tasks_;
        if (queue_.empty() && running_tasks_ == 0) idle_.notify_all();
    }
    --live_threads_;
    if (!stopping_) {
        // Leave the pool's thread list without joining ourselves: detach our own entry.
        for (auto& thread : threads_) {
            if (thread.get_id() == std::this_thread::get_id()) {
                thread.detach();
                break;
            }
        }
    }
}

}  // namespace vkt::core
