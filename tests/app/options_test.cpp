// The command line.
#include <gtest/gtest.h>

#include "app/options.h"

namespace vkt::core {
namespace {

using Action = ParsedCommandLine::Action;

TEST(CommandLine, ChoosesTheFaceAndTheSimulatedPedal) {
    auto parsed = parse_command_line({"--headless", "--simulated-pedal"});
    EXPECT_EQ(parsed.action, Action::Run);
    EXPECT_TRUE(parsed.options.headless);
    EXPECT_EQ(parsed.options.simulated_pedal, "1.2.0");

    parsed = parse_command_line({"--simulated-pedal=1.0.0", "--simulated-min-app=1.3"});
    EXPECT_FALSE(parsed.options.headless);
    EXPECT_EQ(parsed.options.simulated_pedal, "1.0.0");
    EXPECT_EQ(parsed.options.simulated_min_app, "1.3");

    EXPECT_FALSE(parse_command_line({}).options.simulated_pedal.has_value());
    EXPECT_EQ(parse_command_line({"--version"}).action, Action::PrintVersion);
    EXPECT_EQ(parse_command_line({"--headless", "--help"}).action, Action::PrintHelp);
}

TEST(CommandLine, StartsTheSimulatedPedalWithAFaultOnlyWhenThereIsOne) {
    auto parsed = parse_command_line({"--simulated-fault=ignore-active-preset", "--simulated-pedal"});
    EXPECT_EQ(parsed.action, Action::Run);
    EXPECT_EQ(parsed.options.simulated_faults, std::vector{SimulatedFault::IgnoreActivePreset});
    EXPECT_TRUE(parse_command_line({"--simulated-pedal"}).options.simulated_faults.empty());

    // A fault of the real pedal cannot be asked for.
    parsed = parse_command_line({"--simulated-fault=ignore-active-preset"});
    EXPECT_EQ(parsed.action, Action::Refuse);
    EXPECT_EQ(parsed.problem, "--simulated-fault needs --simulated-pedal");
}

TEST(CommandLine, RefusesWhatItDoesNotKnow) {
    for (auto* argument : {"--simulated-pedal=1.2", "--simulated-pedal=", "--simulated-min-app=1",
                           "--frobnicate", "--simulated-fault=explode", "--simulated-fault=", "extra"}) {
        auto parsed = parse_command_line({argument});
        EXPECT_EQ(parsed.action, Action::Refuse) << argument;
        EXPECT_FALSE(parsed.problem.empty());
    }
}

}  // namespace
}  // namespace vkt::core
