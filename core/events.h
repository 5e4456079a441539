// The core's one application-wide event and the hub that carries it to every face that listens.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/outbound.h"

namespace vkt::core {

inline constexpr const char* kAppUpdateStateEvent = "app-update://state";

class EventHub {
  public:
    void add_listener(std::shared_ptr<Outbound> outbound);
    void emit(const std::string& name, const Json& payload);

  private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<Outbound>> listeners_;
};

}  // namespace vkt::core
