// A per-call channel: the handle a long command streams its progress through, in order.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/json.h"
#include "core/outbound.h"

namespace vkt::core {

// The form a channel argument takes on the wire: {"__channel__": N}.
inline constexpr const char* kChannelKey = "__channel__";
// The page numbers its channels with JavaScript numbers: every id it can hold exactly, and no other, is one.
inline constexpr std::uint64_t kLargestChannelId = (std::uint64_t{1} << 53) - 1;

class Channel {
  public:
    Channel(std::int64_t id, std::shared_ptr<Outbound> outbound) : id_(id), outbound_(std::move(outbound)) {}
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    std::int64_t id() const { return id_; }
    void send(const Json& message) { outbound_->channel_message(id_, next_sequence_++, message); }

  private:
    std::int64_t id_;
    std::shared_ptr<Outbound> outbound_;
    std::atomic<std::uint64_t> next_sequence_{0};
};

}  // namespace vkt::core
