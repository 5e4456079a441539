// Carries calls from a face to the registry: each call runs as its own task on the command executor, so
// that calls overlap as they do from the interface, and its answer goes to the caller's callback on the
// executor's thread (the face posts it on to its own thread if it needs to). Calls that talk to the pedal
// go to the pedal queue instead, one after another in the order they came: they would only wait for the
// connection lock anyway, and there they occupy one thread however many wait. Calls on the inline lane,
// which never wait, run and answer on the calling thread before `call` returns: two thread hand-offs cost
// more than such a command itself.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/command_result.h"
#include "core/json.h"
#include "core/outbound.h"
#include "core/registry.h"
#include "core/worker_pool.h"

namespace vkt::core {

class CommandHost {
  public:
    explicit CommandHost(const Registry& registry);

    using Done = std::function<void(CommandResult)>;
    // Refuses unknown commands and bad arguments at once, on the calling thread, without starting a task;
    // `done` is called on the calling thread then, and for an inline command.
    void call(std::string name, Json args, std::shared_ptr<Outbound> outbound, Done done);
    // Waits for every call that has started to answer.
    void wait_idle() {
        pedal_queue_.wait_idle();
        executor_.wait_idle();
    }

  private:
    const Registry& registry_;
    WorkerPool executor_{"vkt-commands"};
    WorkerPool pedal_queue_{"vkt-pedal-queue", 1};
};

}  // namespace vkt::core
