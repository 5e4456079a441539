#include "firmware/image/firmware_image_commands.h"

namespace vkt::firmware {
namespace {

// Only images that came from the signed firmware list and passed the download checks may be flashed, so a
// file the user picks is never accepted, whatever it holds.
// The registry has already checked `path`, so a malformed call still gets the argument error first.
core::CommandResult inspect_firmware_file(const Json&, core::CommandContext&) {
    return core::CommandResult::failure("This build only installs firmware from the firmware list");
}

}  // namespace

void register_firmware_image_commands(core::Registry& registry) {
    registry.add("inspect_firmware_file", {{"path", core::ArgType::text()}}, inspect_firmware_file);
}

}  // namespace vkt::firmware
