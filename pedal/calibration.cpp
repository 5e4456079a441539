/*
 * Registers four commands for calibration slots. A slot number picks its report by being added to
 * kActiveCalibration, and the report at kActiveCalibration itself holds the active slot number.
 * Every command that takes a slot first passes slot_precheck with slot_refusal on its slot
 * argument. The writes send through send_report_with_retry, and their failures are logged.
 */
#include "pedal/calibration.h"

#include <fmt/format.h>

#include "core/logger.h"
#include "pedal/pedal_command.h"
#include "pedal/records_json.h"
#include "pedal/slots.h"

namespace vkt::pedal {
namespace {

using namespace protocol;

core::CommandResult read_calibration(const Json& args, PedalLink& link) {
    auto slot = args.at("slot").get<std::uint8_t>();
    // The report ID is the slot added as an offset, so slot 2 reads report kActiveCalibration + 2.
    auto config = decode_calibration(get_feature(link.device, kActiveCalibration + slot));
    if (!config) return core::CommandResult::failure(config.error());
    return core::CommandResult::success(to_json(config.value()));
}

core::CommandResult write_calibration(const Json& args, PedalLink& link) {
    auto slot = args.at("slot").get<std::uint8_t>();
    // The report ID is logged as two hex digits, the same sum that read_calibration uses.
    core::log::info("hid_service", "Writing hardware calibration to slot {} (report ID 0x{:02X})", slot,
                    kActiveCalibration + slot);
    // Both refusals are logged with the same lead-in before their own text.
    auto failed = [](std::string message) {
        core::log::error("hid_service", "HID write error during calibration: {}", message);
        return core::CommandResult::failure(std::move(message));
    };
    // The encoder is given the slot, so the report it builds carries the slot's own ID.
    auto report = encode_calibration(slot, calibration_from_json(args.at("config")));
    if (!report) return failed(report.error());
    auto sent = send_report_with_retry(link.device, report.value(), link.sleep);
    // The lambda adds its own lead-in, so a send failure is logged as "HID write error during
    // calibration: HID write error: " followed by the send error.
    if (!sent) return failed("HID write error: " + sent.error());
    return core::CommandResult::success(fmt::format("Calibration saved to profile {}", slot));
}

core::CommandResult read_active_calibration(PedalLink& link) {
    auto slot = decode_active_slot(get_feature(link.device, kActiveCalibration));
    if (!slot) return core::CommandResult::failure(slot.error());
    return core::CommandResult::success(slot.value());
}

core::CommandResult set_active_calibration(const Json& args, PedalLink& link) {
    // This argument is named slotId, not slot, and the precheck at registration names the same
    // key.
    auto slot = args.at("slotId").get<std::uint8_t>();
    core::log::info("preset", "Commanding hardware to switch to Calibration Preset {}", slot);
    auto sent = send_report_with_retry(link.device, encode_active_slot(kActiveCalibration, slot), link.sleep);
    // The failure is logged under the "preset" module rather than "hid_service".
    if (!sent) return fail_logged("preset", "Failed to set active calibration: " + sent.error());
    return core::CommandResult::success(fmt::format("Active calibration changed to profile {}", slot));
}

}  // namespace

void register_calibration_commands(core::Registry& registry, const PedalAccess& pedal) {
    using core::ArgType;
    add_pedal_command(registry, pedal,
                      {"read_calibration",
                       {{"slot", ArgType::u8()}},
                       slot_precheck("slot", slot_refusal),
                       read_calibration});
    add_pedal_command(registry, pedal,
                      {"write_calibration",
                       {{"slot", ArgType::u8()}, {"config", calibration_config_type()}},
                       slot_precheck("slot", slot_refusal),
                       write_calibration});
    add_pedal_command(registry, pedal,
                      {"read_active_calibration", {}, nullptr, [](const Json&, PedalLink& link) {
                           return read_active_calibration(link);
                       }});
    add_pedal_command(registry, pedal,
                      {"set_active_calibration",
                       {{"slotId", ArgType::u8()}},
                       slot_precheck("slotId", slot_refusal),
                       set_active_calibration});
}

}  // namespace vkt::pedal
