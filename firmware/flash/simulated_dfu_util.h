// What the simulated pedal's flashing program writes: dfu-util 0.11's own output for a run that detaches a
// pedal in normal mode and writes an image of the given size into it, with the pauses of a real pedal
// between the lines. The stand-in (vkt-dfu-util-simulated) plays it; it opens no USB device and writes no
// pedal. Time is the caller's, so that tests can hold the clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace vkt::firmware {

class DfuConsole {
  public:
    virtual ~DfuConsole() = default;
    virtual void out(
        std::string_view text) = 0;  // standard output, written at once (dfu-util's is unbuffered)
    virtual void err(std::string_view text) = 0;  // standard error
    virtual void pause(std::chrono::milliseconds duration) = 0;
    virtual std::int64_t seconds() = 0;  // the wall clock's seconds, as dfu-util's progress bar reads them
};

// The pauses of a pedal at full speed: the detach until the bootloader answers, each 1024-byte block's
// write, and the manifestation after the last one.
struct DfuPacing {
    std::chrono::milliseconds opening{150};
    std::chrono::milliseconds reattach{1500};
    std::chrono::milliseconds per_block{25};
    std::chrono::milliseconds manifest{400};
};

inline constexpr std::uint32_t kDfuTransferSize = 1024;

// The progress bar of dfu-util 0.11: a frame ("\rDownload\t[...] NNN% NNNNNNNNNNNN bytes") whenever the bar
// gains a step or the second changes, and "\nDownload done.\n" after the full bar.
class DfuProgressBar {
  public:
    explicit DfuProgressBar(DfuConsole& console) : console_(console) {}
    void show(std::uint64_t current, std::uint64_t maximum);

  private:
    DfuConsole& console_;
    std::int64_t last_progress_ = -1;
    std::int64_t last_second_ = -1;
};

// A successful run for an image of `size` bytes without a DFU suffix; the exit code is 0.
void play_successful_download(DfuConsole& console, std::uint64_t size, const DfuPacing& pacing = {});

}  // namespace vkt::firmware
