/*
 * Builds each update event as a small JSON object with a "kind" field and passes it through send,
 * which drops it when there is no deliver function or delivery throws.
 */
#include "firmware/flash/flash_events.h"

namespace vkt::firmware {

std::string_view stage_name(FlashStage stage) {
    switch (stage) {
        case FlashStage::Detaching:
            return "detaching";
        case FlashStage::Writing:
            return "writing";
        case FlashStage::Finishing:
            return "finishing";
        case FlashStage::None:
            break;
    }
    // None, and any value outside the enum, gives "none".
    return "none";
}

void FlashEvents::stage(FlashStage stage) const {
    send(Json{{"kind", "stage"}, {"stage", stage_name(stage)}});
}

void FlashEvents::log(std::string_view line) const {
    send(Json{{"kind", "log"}, {"line", line}});
}

void FlashEvents::progress(int percent) const {
    send(Json{{"kind", "progress"}, {"percent", percent}});
}

void FlashEvents::retry() const {
    send(Json{{"kind", "retry"}});
}

void FlashEvents::send(const Json& event) const {
    // A default-constructed FlashEvents has no deliver function, so its events are silently
    // dropped.
    if (!deliver_) return;
    try {
        deliver_(event);
    } catch (...) {
        // Undeliverable: dropped, the update goes on.
    }
}

}  // namespace vkt::firmware
