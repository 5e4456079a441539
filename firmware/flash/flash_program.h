// One run of the flashing program (binaries/vkt-dfu-util in the program's folder, a dfu-util 0.11 build):
// started with the pedal's two USB identities so that it detaches a pedal in normal mode itself, its output
// turned into events as it arrives, stopped when it outlives its limit, and its failure classified.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/expected.h"
#include "firmware/flash/flash_events.h"
#include "firmware/flash/flash_failure.h"

namespace vkt::firmware {

// Where the flashing program lies inside the program's folder.
inline constexpr const char* kFlashProgram = "binaries/vkt-dfu-util";

// "0483:a575,0483:ffff": normal-mode and update-mode vendor:product, lower-case hexadecimal.
std::string flash_device_selection();

// The whole command line: the program, "-d", the device selection, "-a", "0", "-D", the image.
std::vector<std::string> flash_command_line(const std::filesystem::path& program,
                                            const std::filesystem::path& image);

// "180s", "15s", or "250ms" for a limit that is not whole seconds.
std::string limit_text(std::chrono::milliseconds limit);

// Runs `program` of `program_folder` (or fails as a program that can't start, when the folder is not
// known) once on `image`, within `limit`. Nothing on success; else the failure (with whether writing had
// finished). Blocks until the run is over. `image_fd`: the descriptor that `image` ("/dev/fd/N") names,
// which the program inherits.
std::optional<FlashFailure> run_flash_program(const core::Expected<std::filesystem::path>& program_folder,
                                              const std::filesystem::path& image,
                                              std::chrono::milliseconds limit, const FlashEvents& events,
                                              std::optional<int> image_fd = std::nullopt,
                                              const char* program = kFlashProgram);

}  // namespace vkt::firmware
