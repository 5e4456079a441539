// Runs a blocking pedal operation on the pool reserved for blocking work and waits for its answer.
#pragma once

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "core/command_result.h"
#include "core/worker_pool.h"

namespace vkt::core {

inline constexpr const char* kDidNotFinishPrefix = "The pedal command did not finish: ";

// The operation's result or error is the command's. An operation that ends abnormally (throws) or is
// abandoned by the pool fails the command with kDidNotFinishPrefix and the reason.
CommandResult run_on_worker(WorkerPool& pool, std::function<CommandResult()> operation);

}  // namespace vkt::core
