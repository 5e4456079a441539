// The flashing program's output: the same bytes give the same lines however the reads cut them, and the
// parser that reads those lines reports percents from 0 to 100 only.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "core/utf8.h"
#include "firmware/flash/flash_output_lines.h"
#include "firmware/flash/flash_output_parser.h"
#include "fuzz/fuzz_support.h"

using namespace vkt;
using namespace vkt::firmware;

namespace {

std::vector<std::string> split(std::string_view stream, const std::vector<std::size_t>& read_sizes) {
    std::vector<std::string> lines;
    OutputLineSplitter splitter([&lines](std::string_view line) { lines.emplace_back(line); });
    std::size_t at = 0;
    for (std::size_t size : read_sizes) {
        if (at >= stream.size()) break;
        splitter.feed(stream.substr(at, size));
        at += size;
    }
    splitter.feed(stream.substr(std::min(at, stream.size())));
    splitter.finish();
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The read sizes come from the end of the input, the stream from the rest.
    std::vector<std::size_t> read_sizes(input.ConsumeIntegralInRange<std::size_t>(0, 16));
    for (auto& read_size : read_sizes) read_size = input.ConsumeIntegralInRange<std::size_t>(0, 64);
    std::string stream = input.ConsumeRemainingBytesAsString();

    auto lines = split(stream, {});
    FUZZ_CHECK(split(stream, read_sizes) == lines);
    FUZZ_CHECK(split(stream, std::vector<std::size_t>(stream.size(), 1)) == lines);

    bool percent_out_of_range = false;
    FlashEvents events([&](const Json& event) {
        if (event["kind"] == "progress") {
            int percent = event["percent"].get<int>();
            percent_out_of_range = percent_out_of_range || percent < 0 || percent > 100;
        }
    });
    FlashOutputParser parser(events);
    for (const auto& line : lines) {
        std::string text = core::utf8_lossy(line);
        parser.parse_line(text);
        if (auto percent = progress_percent(text)) FUZZ_CHECK(*percent >= 0 && *percent <= 100);
    }
    FUZZ_CHECK(!percent_out_of_range);
    return 0;
}
