// The simulated pedal's flashing program writes what dfu-util 0.11 writes: for the transcripts' image, byte
// for byte the real run; with a ticking clock, the redraws dfu-util adds each second; and the built program
// passes through the flashing runner's parser as the real one does.
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "firmware/fake_flash_program.h"
#include "firmware/flash/flash_output_lines.h"
#include "firmware/flash/flash_output_parser.h"
#include "firmware/flash/flash_program.h"
#include "firmware/flash/simulated_dfu_util.h"
#include "firmware/flash/simulated_flashing.h"
#include "support/temp_dir.h"

namespace vkt::firmware {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

std::string transcript(const std::string& file) {
    std::ifstream in(testing::dfu_util_transcripts() / file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Keeps the output; its clock is the sum of the pauses, read in whole seconds.
class RecordingConsole : public DfuConsole {
  public:
    explicit RecordingConsole(bool clock_runs) : clock_runs_(clock_runs) {}
    void out(std::string_view text) override { standard_output += text; }
    void err(std::string_view text) override { standard_error += text; }
    void pause(std::chrono::milliseconds duration) override { paused += duration; }
    std::int64_t seconds() override { return clock_runs_ ? paused.count() / 1000 : 0; }

    std::string standard_output;
    std::string standard_error;
    std::chrono::milliseconds paused{0};

  private:
    bool clock_runs_;
};

TEST(SimulatedDfuUtil, WritesByteForByteWhatDfuUtilWroteForTheSameImage) {
    RecordingConsole console(/*clock_runs=*/false);
    play_successful_download(console, 184320);
    EXPECT_EQ(console.standard_output, transcript("ok.stdout"));
    EXPECT_EQ(console.standard_error, transcript("ok.stderr"));
    EXPECT_EQ(transcript("ok.exit"), "0\n");
    // A pedal's pace: the re-enumeration after the detach and one pause per 1024-byte block.
    EXPECT_EQ(console.paused, 150ms + 1500ms + 180 * 25ms + 400ms);
}

TEST(SimulatedDfuUtil, RedrawsTheBarEachSecondAndReadsLikeTheRealProgram) {
    RecordingConsole console(/*clock_runs=*/true);
    play_successful_download(console, 150000);

    std::vector<Json> events;
    // The parser keeps a reference to its events: they must outlive it.
    const FlashEvents delivered([&events](const Json& event) { events.push_back(event); });
    FlashOutputParser parser(delivered);
    OutputLineSplitter lines([&parser](std::string_view line) { parser.parse_line(std::string(line)); });
    lines.feed(console.standard_output);
    lines.finish();

    std::vector<std::string> stages;
    std::vector<int> percents;
    for (const auto& event : events) {
        if (event.at("kind") == "stage") stages.push_back(event.at("stage"));
        if (event.at("kind") == "progress") percents.push_back(event.at("percent"));
    }
    EXPECT_THAT(stages, ElementsAre("detaching", "writing", "finishing"));
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // Frames for each step of the bar, and more where a second passed without one.
    auto frames = std::count(console.standard_output.begin(), console.standard_output.end(), '\r');
    EXPECT_GT(frames, 26);
    EXPECT_THAT(console.standard_output, HasSubstr("] 100%       150000 bytes\nDownload done.\n"));
    EXPECT_EQ(parser.stage(), FlashStage::Finishing);
    EXPECT_TRUE(parser.seen_in_update_mode());
}

// The program the build places beside the configurator, run by the flashing runner on an image.
TEST(SimulatedDfuUtil, BuiltProgramUpdatesThroughTheFlashingRunner) {
    std::filesystem::path built = VKT_BUILT_PROGRAM_FOLDER;
    ASSERT_TRUE(std::filesystem::exists(built / kSimulatedFlashProgram)) << "the build places it there";
    testing::TempDir folder;
    auto image = folder.path() / "image.bin";
    std::ofstream(image) << std::string(3000, '\x5a');
    testing::EventRecorder recorder;
    EXPECT_FALSE(
        run_flash_program(built, image, 60s, recorder.events(), std::nullopt, kSimulatedFlashProgram));
    EXPECT_THAT(recorder.stages(), ElementsAre("detaching", "writing", "finishing"));
    // dfu-util counts the block just written twice until the last frame.
    EXPECT_THAT(recorder.percents(), ElementsAre(0, 25, 50, 75, 100));
    EXPECT_THAT(recorder.log_lines(), ::testing::Contains(fmt::format("Download\t[{}] 100% {:12} bytes",
                                                                      std::string(25, '='), 3000)));

    auto missing = run_flash_program(built, folder.path() / "gone.bin", 60s, recorder.events(), std::nullopt,
                                     kSimulatedFlashProgram);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->code, "failed");
    EXPECT_THAT(missing->message, HasSubstr("(dfu-util exit code 66)"));
}

}  // namespace
}  // namespace vkt::firmware
