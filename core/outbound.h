// Where a face sends what the core pushes on its own: channel messages and events. Each face (window,
// headless) implements it for its transport; the core never knows which one it talks to.
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"

namespace vkt::core {

class Outbound {
  public:
    virtual ~Outbound() = default;
    // `sequence` counts the messages of one channel from 0, so that a transport that may reorder can
    // deliver them in order.
    virtual void channel_message(std::int64_t channel, std::uint64_t sequence, const Json& message) = 0;
    virtual void event(const std::string& name, const Json& payload) = 0;
};

}  // namespace vkt::core
