// Cuts one output stream of the flashing program into lines as its bytes arrive. dfu-util redraws its
// progress bar with a carriage return before each frame and no line feed between frames, and a read of the
// pipe may hold several frames and the closing line feed, or half a frame: so every carriage return and
// every line feed ends a line, wherever the reads fall. Each stream needs a splitter of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vkt::firmware {

class OutputLineSplitter {
  public:
    // Called with each whole line, without its terminator, as raw bytes (not yet decoded).
    using LineHandler = std::function<void(std::string_view line)>;

    explicit OutputLineSplitter(LineHandler on_line) : on_line_(std::move(on_line)) {}

    // Takes the next piece read from the stream.
    void feed(std::string_view piece);
    // The stream has ended: a last line without a terminator is a line too.
    void finish();

  private:
    enum class After { Text, LineEndedByCarriageReturn, EmptyCarriageReturn };

    LineHandler on_line_;
    std::string pending_;
    After after_ = After::Text;
};

}  // namespace vkt::firmware
