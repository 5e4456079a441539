// The headless face: JSON lines in, JSON lines out, malformed lines answered and passed over.
#include <map>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/request_lines.h"
#include "app/stdio_host.h"
#include "pedal/simulated_pedal.h"
#include "support/log_capture.h"

namespace vkt::core {
namespace {

using ::testing::UnorderedElementsAreArray;

// Runs the host on a fresh App with no desktop and a simulated pedal until the input ends, expects
// exit code 0, and parses every written line as JSON.
std::vector<Json> run_input(std::istream& input) {
    testing::LogCapture log;
    NoDesktop desktop;
    App app(Options{}, desktop,
            std::make_shared<pedal::SimulatedBackend>(std::make_shared<pedal::SimulatedPedal>()));
    std::ostringstream output;
    EXPECT_EQ(run_stdio_host(app, input, output), 0);
    std::vector<Json> lines;
    std::istringstream written(output.str());
    for (std::string line; std::getline(written, line);) lines.push_back(Json::parse(line));
    return lines;
}

std::vector<Json> run_lines(const std::string& input_text) {
    std::istringstream input(input_text);
    return run_input(input);
}

// Nine input lines give eight answers: the empty line gets none.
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
    // The id "7" is text, not an integer, so that request is refused with a null id; "args": 5 and
    // the slot of 300 fail in the same way, the last one naming the command.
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
    // Unordered, because answers may be written by worker threads in any order.
    EXPECT_THAT(lines, UnorderedElementsAreArray(expected));
}

// The nesting is refused while parsing, at 256 levels, and the next line is still read and
// answered.
TEST(StdioHost, RefusesARequestNestedTooDeeplyAndGoesOn) {
    // 100,000 nested arrays in the arguments: copying or writing them would recurse once per level.
    std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    auto lines = run_lines("{\"id\": 1, \"cmd\": \"scan_for_devices\", \"args\": {\"a\": " + deep + "}}\n" +
                           "{\"id\": 2, \"cmd\": \"scan_for_devices\"}\n");
    // One answer per line: the refusal and the answer to id 2.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(
        lines,
        ::testing::Contains(
            Json{{"id", nullptr},
                 {"error", "The line is not valid JSON: arrays and objects nested deeper than 256 levels"}}));
    EXPECT_THAT(lines,
                ::testing::Contains(::testing::Truly([](const Json& line) { return line["id"] == 2; })));
}

// The input has no final newline, so the line ends at end of input, and the host must wait for the
// worker's answer before it returns.
TEST(StdioHost, WaitsForRunningCommandsAtTheEndOfInput) {
    // The answer of the last request still comes although input ends right after it.
    auto lines = run_lines("{\"id\": 9, \"cmd\": \"scan_for_devices\"}");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["id"], 9);
    EXPECT_EQ(lines[0]["ok"][0]["product"], "VKT Pedals (Simulated)");
}

// Only the line over the bound is refused; a line of exactly the bound is answered.
TEST(StdioHost, SkipsALineOverTheBoundWithAnErrorAndTakesOneOfExactlyTheBound) {
    std::string head = "{\"id\": 2, \"cmd\": \"scan_for_devices\", \"pad\": \"";
    // The head, the padding of the bound minus the head minus 2, and the closing "\"}" of 2 bytes
    // add up to exactly the bound.
    std::string at_bound = head + std::string(kLongestRequestLine - head.size() - 2, 'x') + "\"}";
    ASSERT_EQ(at_bound.size(), kLongestRequestLine);
    // The padding alone is already as long as the bound, so with its head this line is over it.
    std::string over = "{\"id\": 1, \"cmd\": \"scan_for_devices\", \"pad\": \"" +
                       std::string(kLongestRequestLine, 'x') + "\"}";
    auto lines = run_lines(over + "\n" + at_bound + "\n{\"id\": 3, \"cmd\": \"nope\"}\n");
    ASSERT_EQ(lines.size(), 3u);
    // The error text names the bound as 1048576 bytes.
    EXPECT_THAT(lines, ::testing::Contains(
                           Json{{"id", nullptr}, {"error", "The line is longer than 1048576 bytes"}}));
    EXPECT_THAT(lines, ::testing::Contains(::testing::Truly(
                           [](const Json& line) { return line["id"] == 2 && line.contains("ok"); })));
    EXPECT_THAT(lines, ::testing::Contains(Json{{"id", 3}, {"error", "command nope not found"}}));
}

// 10,000 requests written at once and the input ended behind them, a tenth of them malformed in each way
// a line can be: every one is answered once, the well-formed ones by their id, whether on a worker or (an
// inline command, platform_info) by the reading thread itself, between the workers' lines.
TEST(StdioHost, AnswersTenThousandRequestsInFlightWithMalformedLinesAmongThemBeforeItReturns) {
    // One line for each way of being refused: not JSON, not an object, a text id, no cmd, args
    // that are not an object, and 300 levels of nesting, which is over the limit of 256.
    const std::vector<std::string> malformed = {"not json",
                                                "[1]",
                                                "{\"id\": \"x\", \"cmd\": \"a\"}",
                                                "{\"id\": 1}",
                                                "{\"id\": 1, \"cmd\": \"a\", \"args\": 2}",
                                                std::string(300, '[') + std::string(300, ']')};
    std::string input;
    std::map<int, std::string> expected;
    // Every id ending in 9 becomes a malformed line, 1000 in all, cycling through the six kinds by
    // id / 10: id 9 gives "not json", id 19 gives "[1]", id 69 gives "not json" again.
    for (int id = 0; id < 10'000; ++id) {
        if (id % 10 == 9) {
            input += malformed[static_cast<std::size_t>(id / 10) % malformed.size()] + "\n";
            continue;
        }
        // The other 9000 ids pick a command by id % 4: id 0 scans, id 1 reads live values, id 2
        // asks for platform_info and id 3 asks for the unknown "nope".
        const char* kinds[] = {"scan_for_devices", "read_live_values", "platform_info", "nope"};
        const char* cmd = kinds[id % 4];
        input += Json{{"id", id}, {"cmd", cmd}}.dump() + "\n";
        expected[id] = cmd;
    }
    auto lines = run_lines(input);

    std::map<int, int> answers;
    int refused_lines = 0;
    for (const auto& line : lines) {
        // Refusals carry a null id, so they are only counted.
        if (line["id"].is_null()) {
            ++refused_lines;
            continue;
        }
        int id = line["id"].get<int>();
        ++answers[id];
        const std::string& cmd = expected[id];
        if (cmd == "scan_for_devices") {
            EXPECT_TRUE(line.contains("ok")) << line;
        } else if (cmd == "read_live_values") {
            // The app is never connected to a pedal in this test, so reading live values fails.
            EXPECT_EQ(line["error"], "Device not connected. Call connect_device first.");
        } else if (cmd == "platform_info") {
            EXPECT_EQ(line["ok"]["os"], "linux") << line;
        } else {
            EXPECT_EQ(line["error"], "command nope not found");
        }
    }
    EXPECT_EQ(refused_lines, 1000);
    // Every one of the 9000 well-formed ids is answered, and the check below shows none of them is
    // answered twice.
    EXPECT_EQ(answers.size(), expected.size());
    EXPECT_TRUE(
        std::all_of(answers.begin(), answers.end(), [](const auto& entry) { return entry.second == 1; }));
}

// Counts the flushes of what it holds.
class CountingBuffer : public std::stringbuf {
  public:
    int syncs = 0;

  protected:
    // A flush of an ostream over this buffer calls sync, so syncs counts the flushes.
    int sync() override {
        ++syncs;
        return std::stringbuf::sync();
    }
};

// Three lines are read and each gets one answer line: two refusals and "command nope not found".
// Three syncs therefore mean one flush per answer and none caused by reading through the tie.
TEST(StdioHost, FlushesItsOutputOnlyAfterWholeLinesNeverWhenItReadsInput) {
    // std::cin is tied to std::cout: a read would flush the output from the reading thread, outside the
    // lock the answering threads write under.
    testing::LogCapture log;
    NoDesktop desktop;
    App app(Options{}, desktop,
            std::make_shared<pedal::SimulatedBackend>(std::make_shared<pedal::SimulatedPedal>()));
    std::istringstream input("not json\n{\"id\": 1, \"cmd\": \"nope\"}\n[]\n");
    CountingBuffer buffer;
    std::ostream output(&buffer);
    // Ties the input to the output as std::cin is tied to std::cout, so any read done through the
    // tie would flush the output first.
    input.tie(&output);
    EXPECT_EQ(run_stdio_host(app, input, output), 0);
    EXPECT_EQ(buffer.syncs, 3);
    // The host leaves the input tied to the same output as it found it.
    EXPECT_EQ(input.tie(), &output);
}

}  // namespace
}  // namespace vkt::core
