// A pool of threads that grows when every thread is busy and shrinks when threads stay idle, so that a
// task waiting for the pedal never holds up another task (there is no fixed number of slots to run out of).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vkt::core {

class WorkerPool {
  public:
    explicit WorkerPool(std::string name, std::size_t max_threads = 256,
                        std::chrono::milliseconds idle_time = std::chrono::seconds(10));
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues the task. A task that is still queued when the pool is destroyed is dropped unrun (its
    // destructor runs), which is how an abandoned task shows itself to whoever waits for it. Throws
    // std::system_error, with the task not queued, when a thread is needed and the system cannot make one.
    void submit(std::function<void()> task);
    // Waits until no task is queued or running.
    void wait_idle();

  private:
    void work();

    std::string name_;
    std::size_t max_threads_;
    std::chrono::milliseconds idle_time_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
    std::size_t idle_threads_ = 0;
    std::size_t running_tasks_ = 0;
    std::size_t live_threads_ = 0;
    bool stopping_ = false;
};

}  // namespace vkt::core
