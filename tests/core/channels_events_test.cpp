// Channels and the event hub used from many threads at once, as commands on the workers use them.
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/channel.h"
#include "core/events.h"

namespace vkt::core {
namespace {

// Eight threads each send 500 messages on one channel and emit 500 events on one hub, and a
// recording outbound counts what arrives. RecordingOutbound guards its set and counters with a
// mutex because the channel and the hub call it from every sending thread at once. The checks
// require that the channel numbers messages 0 to 3999 with no repeat, that every event reaches the
// listener added first, and that a listener added mid-run never hears events emitted before it
// joined.
class RecordingOutbound : public Outbound {
  public:
    void channel_message(std::int64_t, std::uint64_t sequence, const Json&) override {
        std::lock_guard lock(mutex_);
        sequences.insert(sequence);
        ++messages;
    }
    void event(const std::string&, const Json&) override {
        std::lock_guard lock(mutex_);
        ++events;
    }

    std::set<std::uint64_t> sequences;
    int messages = 0;
    int events = 0;

  private:
    std::mutex mutex_;
};

TEST(ChannelsAndEvents, NumberEveryMessageOnceAndReachListenersAddedWhileOthersEmit) {
    constexpr int kThreads = 8;
    constexpr int kEach = 500;
    auto outbound = std::make_shared<RecordingOutbound>();
    Channel channel(7, outbound);
    EventHub hub;
    hub.add_listener(outbound);
    auto late = std::make_shared<RecordingOutbound>();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                channel.send(Json{{"i", i}});
                hub.emit("test://event", Json{{"thread", t}});
            }
            // Thread 0 adds the late listener only after its own 500 emits, so none of those can
            // reach it.
            if (t == 0) hub.add_listener(late);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(outbound->messages, kThreads * kEach);
    ASSERT_EQ(outbound->sequences.size(), static_cast<std::size_t>(kThreads * kEach));
    // 4000 distinct sequence numbers whose largest is 3999 can only be exactly 0 through 3999.
    EXPECT_EQ(*outbound->sequences.rbegin(), static_cast<std::uint64_t>(kThreads * kEach - 1));
    EXPECT_EQ(outbound->events, kThreads * kEach);
    // Only the other seven threads can still be emitting once the late listener joins: at most 7 ×
    // 500 = 3500 events.
    EXPECT_LE(late->events, (kThreads - 1) * kEach);
}

}  // namespace
}  // namespace vkt::core
