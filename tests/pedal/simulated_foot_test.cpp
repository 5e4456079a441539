// The simulated foot: the readings it holds, the command that moves it, and that the command exists only
// while the program runs the simulated pedal.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "pedal/simulated_pedal_commands.h"
#include "services/desktop/desktop.h"

namespace vkt::pedal {
namespace {

using namespace std::chrono_literals;
using simulated::ChannelFoot;
using simulated::Foot;
using Hold = ChannelFoot::Hold;

TEST(SimulatedFoot, UntouchedItSweepsAsThePedalAlwaysDid) {
    // A default Foot touches no channel, so at every elapsed time checked its readings equal the
    // plain sweep.
    for (auto elapsed : {0ms, 1234ms, 98765ms})
        EXPECT_EQ(simulated::readings_with_foot(Foot{}, elapsed), simulated::moving_readings(elapsed));
}

TEST(SimulatedFoot, HoldsARawReadingOrAShareOfTravelWithItsRipple) {
    Foot foot;
    // A Raw hold keeps its count exactly. Travel 0.0 gives the channel's rest reading, and Travel
    // 1.0 gives the rest reading plus that channel's full travel. With noise at 0 the readings
    // stay the same over time.
    foot.channels = {ChannelFoot{Hold::Raw, 9'000'000}, ChannelFoot{Hold::Travel, 0.0},
                     ChannelFoot{Hold::Travel, 1.0}};
    foot.noise_counts = 0;
    for (auto elapsed : {0ms, 17ms, 5000ms}) {
        EXPECT_EQ(simulated::readings_with_foot(foot, elapsed),
                  (simulated::RawReadings{
                      9'000'000, static_cast<std::uint32_t>(simulated::kRestReading[1]),
                      static_cast<std::uint32_t>(simulated::kRestReading[2] + simulated::kFullTravel[2])}));
    }
    EXPECT_EQ(simulated::travel_reading(1, 0.5), 8'400'000u + 1'000'000u);

    // A ripple of 6000 counts moves a held reading by exactly 12,000 counts within a second.
    foot.noise_counts = 6000;
    // The low and high marks start at opposite ends of the 24-bit range, so the first sample
    // replaces both.
    std::uint32_t low = 0xFFFFFF, high = 0;
    // Sampling every 16 ms for one second, the spread comes out at exactly twice noise_counts, so
    // the ripple swings by noise_counts on either side of the held value.
    for (int ms = 0; ms < 1000; ms += 16) {
        const auto reading = simulated::readings_with_foot(foot, std::chrono::milliseconds(ms))[0];
        low = std::min(low, reading);
        high = std::max(high, reading);
    }
    EXPECT_EQ(high - low, 12'000u);
}

TEST(SimulatedFoot, ChangesOnlyWhatTheArgumentsName) {
    Foot foot;
    foot.channels[1] = ChannelFoot{Hold::Raw, 8'500'000};
    ASSERT_TRUE(
        change_foot(foot, Json::parse(R"({"channels": [{"travel": 0.25}, null, "sweep"], "noise": null})"))
            .has_value());
    EXPECT_EQ(foot.channels[0], (ChannelFoot{Hold::Travel, 0.25}));
    EXPECT_EQ(foot.channels[1], (ChannelFoot{Hold::Raw, 8'500'000}));
    EXPECT_EQ(foot.channels[2], ChannelFoot{});
    EXPECT_EQ(foot.noise_counts, simulated::kConverterNoiseCounts);
    EXPECT_EQ(foot_json(foot).dump(),
              R"({"channels":[{"travel":0.25},{"raw":8500000},"sweep"],"noise":40.0})");

    // Refused values are travel above 1, raw above 24 bits, unknown strings, and objects that have
    // both keys.
    for (const char* bad : {R"([{"travel": 1.5}, null, null])", R"([null, {"raw": 16777216}, null])",
                            R"([null, null, "still"])", R"([{"raw": 1, "travel": 0}, null, null])"}) {
        Foot unchanged = foot;
        auto changed = change_foot(unchanged, Json{{"channels", Json::parse(bad)}});
        ASSERT_FALSE(changed.has_value()) << bad;
        EXPECT_THAT(changed.error(),
                    ::testing::HasSubstr(
                        "must be null, \"sweep\", {\"raw\": 0 to 16777215} or {\"travel\": 0 to 1}"));
        // After any refusal the foot is left exactly as it was, so no channel is partly changed.
        EXPECT_EQ(unchanged, foot) << bad;
    }
}

TEST(SimulatedFoot, TheCommandExistsOnlyWithTheSimulatedPedalOption) {
    core::NoDesktop desktop;
    auto pedal = std::make_shared<SimulatedPedal>();
    core::App plain(core::Options{}, desktop, std::make_shared<SimulatedBackend>(pedal));
    // Without options.simulated_pedal the command is not registered, even though the backend is
    // simulated.
    EXPECT_FALSE(plain.registry().contains(kSimulatedInputsCommand));

    core::Options options;
    options.simulated_pedal = "1.2.0";
    core::App demo(options, desktop, std::make_shared<SimulatedBackend>(pedal));
    // Setting the option adds exactly one command to the registry.
    EXPECT_EQ(demo.registry().names().size(), plain.registry().names().size() + 1);
    core::CommandContext context(nullptr);
    auto result = demo.registry().call(
        kSimulatedInputsCommand, Json::parse(R"({"channels": [null, {"raw": 9100000}, null], "noise": 0})"),
        context);
    ASSERT_TRUE(result.ok()) << result.error_text();
    // The command writes through to the shared pedal, so its foot shows the new hold and the new
    // noise.
    EXPECT_EQ(pedal->foot().channels[1], (ChannelFoot{Hold::Raw, 9'100'000}));
    EXPECT_EQ(pedal->foot().noise_counts, 0);
    // A channels array with only two entries is refused.
    EXPECT_EQ(demo.registry()
                  .call(kSimulatedInputsCommand, Json::parse(R"({"channels": [null, null]})"), context)
                  .ok(),
              false);
}

}  // namespace
}  // namespace vkt::pedal
