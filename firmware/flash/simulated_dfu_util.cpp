/*
 * Replays dfu-util's output for a successful download through a DfuConsole. Fixed texts cover the
 * banner, the detach and the update-mode phases, with pacing pauses between them. A progress bar
 * is then drawn block by block, followed by the manifestation lines. DfuProgressBar remembers its
 * last step and second and draws only when one of them changes.
 */
#include "firmware/flash/simulated_dfu_util.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

namespace vkt::firmware {
namespace {

constexpr std::uint64_t kBarWidth = 25;

constexpr std::string_view kBanner =
    "dfu-util 0.11\n"
    "\n"
    "Copyright 2005-2009 Weston Schmidt, Harald Welte and OpenMoko Inc.\n"
    "Copyright 2010-2021 Tormod Volden and Stefan Schmidt\n"
    "This program is Free Software and has ABSOLUTELY NO WARRANTY\n"
    "Please report bugs to http://sourceforge.net/p/dfu-util/tickets/\n"
    "\n";

constexpr std::string_view kNoSuffix =
    "dfu-util: Warning: Invalid DFU suffix signature\n"
    "dfu-util: A valid DFU suffix will be required in a future dfu-util release\n";

constexpr std::string_view kRunTime =
    "Opening DFU capable USB device...\n"
    "Device ID 0483:a575\n"
    "Run-Time device DFU version 0110\n"
    "Claiming USB DFU (Run-Time) Interface...\n"
    "Setting Alternate Interface zero...\n"
    "Determining device status...\n"
    "DFU state(0) = appIDLE, status(0) = No error condition is present\n"
    "Device really in Run-Time Mode, send DFU detach request...\n"
    "Device will detach and reattach...\n";

constexpr std::string_view kUpdateMode =
    "Opening DFU USB Device...\n"
    "Claiming USB DFU Interface...\n"
    "Setting Alternate Interface #0 ...\n"
    "Determining device status...\n"
    "DFU state(2) = dfuIDLE, status(0) = No error condition is present\n"
    "DFU mode device DFU version 0110\n"
    "Device returned transfer size 1024\n"
    "Copying data from PC to DFU device\n";

constexpr std::string_view kManifest =
    "DFU state(7) = dfuMANIFEST, status(0) = No error condition is present\n"
    "DFU state(2) = dfuIDLE, status(0) = No error condition is present\n"
    "Done!\n";

}  // namespace

void DfuProgressBar::show(std::uint64_t current, std::uint64_t maximum) {
    // A maximum below current is raised to current + 1, and 0 of 0 becomes 0 of 1. The divisions
    // below then never divide by zero, and the bar is full only when current equals maximum.
    if (maximum < current) maximum = current + 1;
    if (maximum == 0 && current == 0) maximum = 1;
    // Example: current 3072 of 4096 gives 25 * 3072 / 4096 = 18 steps and 75%.
    auto progress = static_cast<std::int64_t>(std::min(kBarWidth, kBarWidth * current / maximum));
    auto second = console_.seconds();
    // The last values start at -1, so the first call always draws.
    if (progress == last_progress_ && second == last_second_) return;
    last_progress_ = progress;
    last_second_ = second;

    std::string bar(kBarWidth, ' ');
    std::fill_n(bar.begin(), progress, '=');
    console_.out(fmt::format("\rDownload\t[{}] {:3}% {:12} bytes", bar, 100 * current / maximum, current));
    // The done line follows every frame drawn with the full bar.
    if (progress == static_cast<std::int64_t>(kBarWidth)) console_.out("\nDownload done.\n");
}

void play_successful_download(DfuConsole& console, std::uint64_t size, const DfuPacing& pacing) {
    console.out(kBanner);
    console.err(kNoSuffix);
    console.pause(pacing.opening);
    console.out(kRunTime);
    console.pause(pacing.reattach);
    console.out(kUpdateMode);

    DfuProgressBar bar(console);
    // The 0% frame before any block.
    bar.show(0, 1);
    std::uint64_t sent = 0;
    while (sent < size) {
        auto left = size - sent;
        // Example for 2500 bytes: blocks of 1024, 1024 and 452. The shown frames are 1024 of 3524
        // (7 steps, 29%), 2048 of 3524 (14, 58%) and 2500 of 2952 (21, 84%).
        auto block = std::min<std::uint64_t>(left, kDfuTransferSize);
        console.pause(pacing.per_block);
        sent += block;
        // dfu-util counts the block just sent twice here, so the bar fills only at the end.
        bar.show(sent, sent + left);
    }
    // Only this call fills the bar, since the loop's maximum always exceeds sent.
    bar.show(sent, sent);
    console.pause(pacing.manifest);
    console.out(kManifest);
}

}  // namespace vkt::firmware
