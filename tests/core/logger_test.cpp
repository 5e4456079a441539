// The log's line format and its rotation.
#include <filesystem>
#include <regex>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/interface_log.h"
#include "core/logger.h"
#include "support/log_capture.h"

namespace vkt::core {
namespace {

// Logs through a LogCapture and checks the text it collects: each line as [UTC time with
// milliseconds][target][LEVEL] message, rotation of the file as it nears kRotateAtBytes, and
// interface log entries written into the same log. A short target such as hid_service is written
// under vkt_configurator_lib::, and each message is formatted from its placeholders, e.g. {:04X}
// of 0x0483 gives 0483.
TEST(Logger, WritesTimeTargetLevelAndMessage) {
    testing::LogCapture capture;
    log::info("hid_service", "Initializing HID API to connect to VID: 0x{:04X}, PID: 0x{:04X}", 0x0483,
              0xA575);
    log::warn("window_size", "Could not fit the window to the screen: {}", "no monitor");
    log::error("device", "HID write error: {}", "Broken pipe");
    std::string text = capture.text();
    // The brackets follow each other without blanks; one blank stands before the message.
    std::regex line(R"((?:^|\n)\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\]\[([^\]]+)\]\[([A-Z]+)\] (\S.*))");
    std::vector<std::array<std::string, 3>> lines;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
        lines.push_back({(*it)[1], (*it)[2], (*it)[3]});
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0],
              (std::array<std::string, 3>{"vkt_configurator_lib::hid_service", "INFO",
                                          "Initializing HID API to connect to VID: 0x0483, PID: 0xA575"}));
    EXPECT_EQ(lines[1][1], "WARN");
    EXPECT_EQ(lines[1][0], "vkt_configurator_lib::window_size");
    EXPECT_EQ(lines[2][1], "ERROR");
}

TEST(Logger, RotatesTheFileBeforeItGrowsPastTwoMillionBytes) {
    testing::LogCapture capture;
    std::string message(999, 'x');
    for (int i = 0; i < 2500; ++i) log::info("test", "{}", message);  // about 2.6 MB of lines
    // Flushing first makes the sizes on disk include every line written.
    log::flush();
    auto current = capture.folder() / log::kLogFileName;
    auto rotated = capture.folder() / "vkt-configurator.1.log";
    ASSERT_TRUE(std::filesystem::exists(rotated));
    EXPECT_LE(std::filesystem::file_size(rotated), log::kRotateAtBytes);
    // Within 2000 bytes of the limit: with lines of about 1 KB, rotation happens when the next
    // line would not fit, not much earlier.
    EXPECT_GT(std::filesystem::file_size(rotated), log::kRotateAtBytes - 2000);
    EXPECT_LE(std::filesystem::file_size(current), log::kRotateAtBytes);
}

TEST(InterfaceLog, GoesIntoTheCoresLogWithItsLevelAndLocation) {
    testing::LogCapture capture;
    // Level 5 is written as ERROR, the target becomes webview: with the location, and keyValues
    // follow the message as key=value.
    auto result = write_interface_log({{"level", 5},
                                       {"message", "[Setup] Connect failed: x"},
                                       {"location", "connect@src/setup.tsx:10:3"},
                                       {"file", "src/setup.tsx"},
                                       {"line", 10},
                                       {"keyValues", {{"attempt", 2}}}});
    ASSERT_TRUE(result.ok());
    EXPECT_THAT(capture.text(),
                ::testing::HasSubstr(
                    "[webview:connect@src/setup.tsx:10:3][ERROR] [Setup] Connect failed: x attempt=2"));
    // An entry without a level is refused.
    EXPECT_FALSE(write_interface_log({{"message", "no level"}}).ok());
}

}  // namespace
}  // namespace vkt::core
