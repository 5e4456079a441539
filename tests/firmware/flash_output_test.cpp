// The flashing program's output as the runner reads it: lines cut at every carriage return and line feed
// wherever the reads fall, and the parser's stages, progress and log lines.
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "firmware/fake_flash_program.h"
#include "firmware/flash/flash_output_lines.h"
#include "firmware/flash/flash_output_parser.h"

namespace vkt::firmware {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Feeds each read to one splitter in order, then calls finish so an unterminated last line is
// still emitted. Lines come back in callback order.
std::vector<std::string> split(const std::vector<std::string>& reads) {
    std::vector<std::string> lines;
    // The callback stores its own string copy of each line it is handed.
    OutputLineSplitter splitter([&lines](std::string_view line) { lines.emplace_back(line); });
    for (const auto& piece : reads) splitter.feed(piece);
    splitter.finish();
    return lines;
}

TEST(OutputLineSplitter, EndsALineAtEveryCarriageReturnAndLineFeedWhereverTheReadsFall) {
    const std::string frame1 = "Download\t[=  ]   4%         8192 bytes";
    const std::string frame2 = "Download\t[== ]   8%        15360 bytes";
    const std::string frame3 = "Download\t[===] 100%       184320 bytes";
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        std::vector<std::string> lines;
    };
    // A line feed always ends a line, even an empty one. A carriage return ends a line only when
    // text is pending, so in "\n\r" the CR adds nothing. A CR directly followed by LF counts as
    // one end, so "a\n\r\nb\n" gives "a", "", "b".
    const Case cases[] = {
        {"frames and the closing line feed in one read",
         {"Copying data from PC to DFU device\n\r" + frame1 + "\r" + frame2 + "\r" + frame3 +
          "\nDownload done.\n"},
         {"Copying data from PC to DFU device", frame1, frame2, frame3, "Download done."}},
        {"frames cut in the middle",
         {"\rDownload\t[=  ]", "   4%         8192 bytes\rDown", "load\t[== ]   8%        15360 bytes\r",
          frame3, "\n"},
         {frame1, frame2, frame3}},
        {"a CR LF pair is one line end, also across reads",
         {"one\r\ntwo\r", "\nthree\n"},
         {"one", "two", "three"}},
        {"blank lines are kept", {"dfu-util 0.11\n\nCopyright\n"}, {"dfu-util 0.11", "", "Copyright"}},
        {"a blank CR LF line is kept", {"a\n\r\nb\n"}, {"a", "", "b"}},
        {"a carriage return with nothing before it is no line", {"\r\r", "\rtext\r"}, {"text"}},
        {"the last line needs no terminator",
         {"dfu-util: Error during download", " (LIBUSB_ERROR_NO_DEVICE)"},
         {"dfu-util: Error during download (LIBUSB_ERROR_NO_DEVICE)"}},
        {"nothing at all", {}, {}},
    };
    for (const auto& c : cases) EXPECT_THAT(split(c.reads), ElementsAreArray(c.lines)) << c.what;
}

// Each of the four recorded transcripts is cut into pieces of 1, 2, 7 and 64 bytes, and every cut
// must give the same lines as reading it whole.
TEST(OutputLineSplitter, CutsEveryTranscriptTheSameWayWhateverTheReadSize) {
    for (const char* name : {"ok", "writefail", "unplug", "waitreset"}) {
        // Binary mode keeps the carriage returns in the transcript, since they are what the
        // splitter cuts on.
        std::ifstream file(testing::dfu_util_transcripts() / (std::string(name) + ".stdout"),
                           std::ios::binary);
        std::string transcript((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto whole = split({transcript});
        for (std::size_t piece : {1u, 2u, 7u, 64u}) {
            std::vector<std::string> reads;
            // substr clamps the last piece to what remains; a 100-byte transcript in pieces of 64
            // gives reads of 64 and 36.
            for (std::size_t start = 0; start < transcript.size(); start += piece)
                reads.push_back(transcript.substr(start, piece));
            EXPECT_EQ(split(reads), whole) << name << " in pieces of " << piece;
        }
    }
}

// Rules traced by the cases: spaces may come between the digits and the sign ("7 %"). A minus sign
// is not part of the number. Only the digits right before the sign count, so "4.5%" gives 5.
// Values 0 to 100 are returned, 256 and above skip to the next sign, and 101 to 255 stop the
// search with nothing.
TEST(ProgressPercent, TakesTheFirstUsableNumberBeforeAPercentSign) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"download\t[==  ]  16%        29696 bytes", 16},
        {"download\t[    ]   0%            0 bytes", 0},
        {"download\t[====] 100%       184320 bytes", 100},
        {"download 7 %", 7},
        {"download 50%% 60%", 50},
        {"download %", std::nullopt},
        {"download x% 42%", 42},              // no digits before the first sign: the next one
        {"download 256% 42%", 42},            // out of range: the next one
        {"download 99999999999999% 3%", 3},   // far out of range, without overflowing
        {"download 101% 42%", std::nullopt},  // 101 to 255 end the search
        {"download 255%", std::nullopt},
        {"download -5%", 5},
        {"download 4.5%", 5},
    };
    for (const auto& [line, percent] : cases) EXPECT_EQ(progress_percent(line), percent) << line;
}

// Fixture that wires a parser to a recorder; parse hands it already-split lines one at a time.
class FlashOutputParserTest : public ::testing::Test {
  protected:
    testing::EventRecorder recorder;
    // Members are initialized in declaration order, so events must exist before parser is built
    // from it.
    FlashEvents events = recorder.events();
    FlashOutputParser parser{events};

    void parse(const std::vector<std::string>& lines) {
        for (const auto& line : lines) parser.parse_line(line);
    }
};

// A frame whose percent repeats sends no progress. A bare frame below 100 % is neither logged nor
// added to output(). The 100 % frame and the following line are logged and appended, each with a
// line feed. The frames bring the writing stage, and "Download done." brings finishing.
TEST_F(FlashOutputParserTest, SendsProgressOnlyWhenItChangesAndLogsOnlyTheFullFrame) {
    parse({"Download\t[=    ]   5%   100 bytes", "Download\t[=    ]   5%   120 bytes",
           "Download\t[==   ]   6%   140 bytes"});
    EXPECT_THAT(recorder.percents(), ElementsAre(5, 6));
    EXPECT_THAT(recorder.log_lines(), IsEmpty());
    EXPECT_EQ(parser.output(), "");

    parse({"Download\t[=====] 100%   2000 bytes", "Download done."});
    EXPECT_THAT(recorder.percents(), ElementsAre(5, 6, 100));
    EXPECT_THAT(recorder.log_lines(), ElementsAre("Download\t[=====] 100%   2000 bytes", "Download done."));
    EXPECT_EQ(parser.output(), "Download\t[=====] 100%   2000 bytes\nDownload done.\n");
    EXPECT_THAT(recorder.stages(), ElementsAre("writing", "finishing"));
    EXPECT_EQ(parser.stage(), FlashStage::Finishing);
}

// Text such as " failed!" after a frame makes it a logged line. Trailing spaces alone still leave
// a bare frame. Its repeated 10 % sends no second progress event.
TEST_F(FlashOutputParserTest, LogsAFrameThatCarriesMoreThanTheFrameItself) {
    parse({"Download\t[=    ]   5%   100 bytes", "Download\t[==   ]  10%   200 bytes failed!",
           "Download\t[==   ]  10%   200 bytes  "});
    EXPECT_THAT(recorder.percents(), ElementsAre(5, 10));
    EXPECT_THAT(recorder.log_lines(), ElementsAre("Download\t[==   ]  10%   200 bytes failed!"));
    EXPECT_EQ(parser.output(), "Download\t[==   ]  10%   200 bytes failed!\n");
    EXPECT_EQ(parser.stage(), FlashStage::Writing);
}

TEST_F(FlashOutputParserTest, FollowsTheStagesOfARealRun) {
    parse({"dfu-util 0.11", "Opening DFU capable USB device...", "Device ID 0483:a575",
           "Device really in Run-Time Mode, send DFU detach request...", "Device will detach and reattach...",
           "DFU mode device DFU version 0110", "Copying data from PC to DFU device",
           "Download\t[       ]   0%            0 bytes", "Download\t[=======] 100%       184320 bytes",
           "Download done.", "Done!"});
    EXPECT_THAT(recorder.stages(), ElementsAre("detaching", "writing", "finishing"));
    EXPECT_TRUE(parser.seen_in_update_mode());
    EXPECT_THAT(recorder.percents(), ElementsAre(0, 100));
    // Eleven lines give ten log events; only the bare 0 % frame is left out.
    EXPECT_EQ(recorder.log_lines().size(), 10u) << "all but the 0 % frame";
    // Events of one line come in the order stage, progress, log.
    auto all = recorder.all();
    EXPECT_EQ(all.front(), (Json{{"kind", "log"}, {"line", "dfu-util 0.11"}}));
    ASSERT_GE(all.size(), 10u);
    EXPECT_EQ(all[7], (Json{{"kind", "stage"}, {"stage", "writing"}}));
    EXPECT_EQ(all[8], (Json{{"kind", "log"}, {"line", "Copying data from PC to DFU device"}}));
    EXPECT_EQ(all[9], (Json{{"kind", "progress"}, {"percent", 0}}));
}

// Update mode is recognized from the id 0483:FFFF, here in upper case, or from "DFU mode device".
// None of these lines moves the stage by itself.
TEST_F(FlashOutputParserTest, SeesTheUpdateModeDeviceByItsIdsOrName) {
    const std::pair<const char*, bool> cases[] = {
        {"Device ID 0483:FFFF", true},
        {"DFU mode device DFU version 0110", true},
        {"Device ID 0483:a575", false},
        {"Run-Time device DFU version 0110", false},
    };
    for (const auto& [line, seen] : cases) {
        // Each line gets its own recorder and parser, so one case's state cannot leak into the
        // next.
        testing::EventRecorder own;
        FlashEvents own_events = own.events();
        FlashOutputParser fresh(own_events);
        fresh.parse_line(line);
        EXPECT_EQ(fresh.seen_in_update_mode(), seen) << line;
        EXPECT_EQ(fresh.stage(), FlashStage::None) << line;
    }
}

// The cut-off markers "Copying data from P" and "Download don" change nothing. The lower-case
// "download done" still moves to finishing, so matching ignores case. A detach line after
// finishing sends the stage back to detaching.
TEST_F(FlashOutputParserTest, MovesTheStageOnlyOnWholeMarkersAndBackToDetachingWhenTold) {
    parse({"Copying data from P", "Download don", "Copying data from PC"});
    EXPECT_THAT(recorder.stages(), ElementsAre("writing"));
    parse({"download done", "Device will detach and reattach..."});
    EXPECT_THAT(recorder.stages(), ElementsAre("writing", "finishing", "detaching"));
    EXPECT_EQ(parser.stage(), FlashStage::Detaching);
}

}  // namespace
}  // namespace vkt::firmware
