// Reads the flashing program's output one line at a time: how far it got (detaching the pedal, writing,
// finishing), whether the pedal showed up in update mode, and the write progress. It sends the stage,
// progress and log events as it goes and collects the lines worth keeping (the bare progress frames below
// 100 % are only progress, not log; a frame with more text after it is kept).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "firmware/flash/flash_events.h"

namespace vkt::firmware {

// The percent a progress frame shows ("Download\t[====    ]  16%    29696 bytes"): for each "%" from the
// left, the decimal digits just before it, spaces between allowed. A number above 255 is passed over; one
// from 101 to 255 means the frame shows no usable percent.
std::optional<int> progress_percent(std::string_view line);

class FlashOutputParser {
  public:
    explicit FlashOutputParser(const FlashEvents& events) : events_(events) {}
    // It keeps a reference: a temporary would be gone before the first line.
    explicit FlashOutputParser(FlashEvents&&) = delete;

    // One whole line of either output stream, decoded, without its terminator.
    void parse_line(std::string_view line);

    // Every logged line, each followed by a line feed.
    const std::string& output() const { return output_; }
    bool seen_in_update_mode() const { return seen_in_update_mode_; }
    FlashStage stage() const { return stage_; }

  private:
    void enter(FlashStage stage);
    // Whether the line is also logged; bare progress frames below 100 % are not.
    bool read_progress_frame(std::string_view line, std::string_view lower);

    const FlashEvents& events_;
    std::string output_;
    bool seen_in_update_mode_ = false;
    FlashStage stage_ = FlashStage::None;
    std::optional<int> last_percent_;
};

}  // namespace vkt::firmware
