/*
 * Keeps every face's outbound channel and hands each emitted event to each of them in the order
 * they were added.
 */
#include "core/events.h"

namespace vkt::core {

void EventHub::add_listener(std::shared_ptr<Outbound> outbound) {
    std::lock_guard lock(mutex_);
    listeners_.push_back(std::move(outbound));
}

void EventHub::emit(const std::string& name, const Json& payload) {
    std::vector<std::shared_ptr<Outbound>> listeners;
    {
        std::lock_guard lock(mutex_);
        // Copied so listeners run unlocked: a listener calling add_listener would otherwise
        // deadlock.
        listeners = listeners_;
    }
    for (const auto& listener : listeners) listener->event(name, payload);
}

}  // namespace vkt::core
