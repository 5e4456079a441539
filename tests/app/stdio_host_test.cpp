// The headless face: JSON lines in, JSON lines out, malformed lines answered and passed over.
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/stdio_host.h"
#include "pedal/simulated_pedal.h"
#include "support/log_capture.h"

namespace vkt::core {
namespace {

using ::testing::UnorderedElementsAreArray;

std::vector<Json> run_lines(const std::string& input_text) {
    testing::LogCapture log;
    NoDesktop desktop;
    App app(Options{}, desktop,
            std::make_shared<pedal::SimulatedBackend>(std::make_shared<pedal::SimulatedPedal>()));
    std::istringstream input(input_text);
    std::ostringstream output;
    EXPECT_EQ(run_stdio_host(app, input, output), 0);
    std::vector<Json> lines;
    std::istringstream written(output.str());
    for (std::string line; std::getline(written, line);) lines.push_back(Json::parse(line));
    return lines;
}

TEST(StdioHost, AnswersEveryRequestByIdAndMalformedLinesWithANullId) {
    auto lines = run_lines(
        "{\"id\": 1, \"cmd\": \"connect_device\", \"args\": {\"vid\": 1155, \"pid\": 42357}}\n"
        "not json\n"
        "\n"
        "[1, 2]\n"
        "{\"id\": \"7\", \"cmd\": \"scan_for_devices\"}\n"
        "{\"id\": 2, \"args\": {}}\n"
        "{\"id\": 3, \"cmd\": \"scan_for_devices\", \"args\": 5}\n"
        "{\"id\": 4, \"cmd\": \"nope\"}\n"
        "{\"id\": 5, \"cmd\": \"read_calibration\", \"args\": {\"slot\": 300}}\n");
    std::vector<Json> expected = {
        Json{{"id", 1}, {"ok", "Connected successfully"}},
        Json{{"id", nullptr}, {"error", "The line is not valid JSON"}},
        Json{{"id", nullptr}, {"error", "A request must be a JSON object"}},
        Json{{"id", nullptr}, {"error", "A request needs an integer \"id\""}},
        Json{{"id", nullptr}, {"error", "A request needs a text \"cmd\""}},
        Json{{"id", nullptr}, {"error", "\"args\" must be a JSON object"}},
        Json{{"id", 4}, {"error", "command nope not found"}},
        Json{{"id", 5},
             {"error",
              "invalid args `slot` for command `read_calibration`: integer 300 is out of range for an "
              "unsigned 8-bit integer"}},
    };
    EXPECT_THAT(lines, UnorderedElementsAreArray(expected));
}

TEST(StdioHost, RefusesARequestNestedTooDeeplyAndGoesOn) {
    // 100,000 nested arrays in the arguments: copying or writing them would recurse once per level.
    std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    auto lines = run_lines("{\"id\": 1, \"cmd\": \"scan_for_devices\", \"args\": {\"a\": " + deep + "}}\n" +
                           "{\"id\": 2, \"cmd\": \"scan_for_devices\"}\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(
        lines,
        ::testing::Contains(
            Json{{"id", nullptr},
                 {"error", "The line is not valid JSON: arrays and objects nested deeper than 256 levels"}}));
    EXPECT_THAT(lines,
                ::testing::Contains(::testing::Truly([](const Json& line) { return line["id"] == 2; })));
}

TEST(StdioHost, WaitsForRunningCommandsAtTheEndOfInput) {
    // The answer of the last request still comes although input ends right after it.
    auto lines = run_lines("{\"id\": 9, \"cmd\": \"scan_for_devices\"}");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["id"], 9);
    EXPECT_EQ(lines[0]["ok"][0]["product"], "VKT Pedals (Simulated)");
}

}  // namespace
}  // namespace vkt::core
