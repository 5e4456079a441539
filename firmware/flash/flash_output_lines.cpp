#include "firmware/flash/flash_output_lines.h"

namespace vkt::firmware {

void OutputLineSplitter::feed(std::string_view piece) {
    for (char byte : piece) {
        if (byte == '\r') {
            // A carriage return with nothing before it is the redraw that opens a frame, not a line; it
            // only becomes a (blank) line when a line feed follows.
            if (pending_.empty()) {
                after_ = After::EmptyCarriageReturn;
                continue;
            }
            on_line_(pending_);
            pending_.clear();
            after_ = After::LineEndedByCarriageReturn;
        } else if (byte == '\n') {
            // The line feed of a CR LF pair belongs to the line its carriage return ended, even when the
            // two arrived in separate reads.
            if (after_ != After::LineEndedByCarriageReturn) on_line_(pending_);
            pending_.clear();
            after_ = After::Text;
        } else {
            pending_.push_back(byte);
            after_ = After::Text;
        }
    }
}

void OutputLineSplitter::finish() {
    if (!pending_.empty()) on_line_(pending_);
    pending_.clear();
    after_ = After::Text;
}

}  // namespace vkt::firmware
