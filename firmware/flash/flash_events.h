// The messages a firmware update sends on its `onEvent` channel while it runs. A message that cannot be
// delivered (the page went away) is dropped: the flash itself must go on whatever happens to its audience.
#pragma once

#include <functional>
#include <string_view>

#include "core/json.h"

namespace vkt::firmware {

// How far the flashing program got, in the order it gets there.
enum class FlashStage { None = -1, Detaching = 0, Writing = 1, Finishing = 2 };

// "detaching", "writing", "finishing" ("none" is never sent).
std::string_view stage_name(FlashStage stage);

class FlashEvents {
  public:
    using Deliver = std::function<void(const Json& event)>;

    FlashEvents() = default;
    explicit FlashEvents(Deliver deliver) : deliver_(std::move(deliver)) {}

    void stage(FlashStage stage) const;     // {"kind": "stage", "stage": ...}
    void log(std::string_view line) const;  // {"kind": "log", "line": ...}
    void progress(int percent) const;       // {"kind": "progress", "percent": ...}
    void retry() const;                     // {"kind": "retry"}

  private:
    void send(const Json& event) const;

    Deliver deliver_;
};

}  // namespace vkt::firmware
