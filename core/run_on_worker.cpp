/*
 * Hands an operation to the pool as a packaged task and blocks the caller until the task's future
 * is ready, so the caller gets the operation's CommandResult directly.
 */
#include "core/run_on_worker.h"

namespace vkt::core {

CommandResult run_on_worker(WorkerPool& pool, std::function<CommandResult()> operation) {
    auto task = std::make_shared<std::packaged_task<CommandResult()>>(std::move(operation));
    auto answer = task->get_future();
    try {
        pool.submit([task] { (*task)(); });
        // An exception thrown by the operation is stored in the future and rethrown here, landing
        // in the catches below; a throwing submit() ends there too.
        return answer.get();
    } catch (const std::future_error& error) {
        if (error.code() == std::future_errc::broken_promise)
            return CommandResult::failure(std::string(kDidNotFinishPrefix) +
                                          "the worker was stopped before it ran");
        return CommandResult::failure(std::string(kDidNotFinishPrefix) + error.what());
    } catch (const std::exception& error) {
        return CommandResult::failure(std::string(kDidNotFinishPrefix) + error.what());
    } catch (...) {
        return CommandResult::failure(std::string(kDidNotFinishPrefix) + "unknown failure");
    }
}

}  // namespace vkt::core
