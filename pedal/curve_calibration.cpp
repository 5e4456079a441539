/*
 * Registers three pedal commands: reading a slot's accelerator, brake and clutch curves, writing
 * all three at once, and reading which curve slot is active. Each goes through add_pedal_command,
 * so the slot precheck refuses a bad slot before the connection lock is taken, and the exchange
 * then works on the open pedal. A slot's curves live at report id kActiveCurve plus the slot,
 * while the bare kActiveCurve id answers the active slot.
 */
#include "pedal/curve_calibration.h"

#include "core/logger.h"
#include "pedal/pedal_command.h"
#include "pedal/records_json.h"
#include "pedal/slots.h"

namespace vkt::pedal {
namespace {

using namespace protocol;

constexpr const char* kModule = "hid_service";

core::CommandResult read_curve(const Json& args, PedalLink& link) {
    auto slot = args.at("slot").get<std::uint8_t>();
    // The slot is added to the base id, so slot 2 reads report kActiveCurve + 2; the get's result,
    // error included, goes straight to decode_curves, whose error becomes the failure.
    auto curves = decode_curves(get_feature(link.device, kActiveCurve + slot));
    if (!curves) return core::CommandResult::failure(curves.error());
    return core::CommandResult::success(to_json(curves.value()));
}

core::CommandResult write_curve(const Json& args, PedalLink& link) {
    auto slot = args.at("slot").get<std::uint8_t>();
    // The logged id is the same kActiveCurve + slot sum that read_curve gets from.
    core::log::info(kModule, "Writing response curve to slot {} (report ID 0x{:02X})", slot,
                    kActiveCurve + slot);
    // All three curves are read from the arguments and go out in one report, so one curve cannot
    // be written alone.
    CurveSet curves;
    curves.accelerator = args.at("accelerator").get<std::vector<std::uint16_t>>();
    curves.brake = args.at("brake").get<std::vector<std::uint16_t>>();
    curves.clutch = args.at("clutch").get<std::vector<std::uint16_t>>();
    auto report = encode_curves(slot, curves);
    // An encoding refusal returns before anything is sent and is not logged, unlike a failed send
    // below.
    if (!report) return core::CommandResult::failure(report.error());
    auto sent = send_report_with_retry(link.device, report.value(), link.sleep);
    if (!sent) return fail_logged(kModule, "Failed to send curve packet: " + sent.error());
    return core::CommandResult::success("Curve updated successfully");
}

core::CommandResult read_active_curve(PedalLink& link) {
    // Without a slot offset, the base id answers the active slot number.
    auto slot = decode_active_slot(get_feature(link.device, kActiveCurve));
    if (!slot) return core::CommandResult::failure(slot.error());
    return core::CommandResult::success(slot.value());
}

}  // namespace

void register_curve_commands(core::Registry& registry, const PedalAccess& pedal) {
    using core::ArgType;
    // read_curve and write_curve share the same slot_refusal check on "slot".
    add_pedal_command(
        registry, pedal,
        {"read_curve", {{"slot", ArgType::u8()}}, slot_precheck("slot", slot_refusal), read_curve});
    add_pedal_command(registry, pedal,
                      {"write_curve",
                       {{"slot", ArgType::u8()},
                        {"accelerator", curve_type()},
                        {"brake", curve_type()},
                        {"clutch", curve_type()}},
                       slot_precheck("slot", slot_refusal),
                       write_curve});
    // No arguments and no precheck; the lambda only adapts read_active_curve to the exchange
    // signature.
    add_pedal_command(registry, pedal, {"read_active_curve", {}, nullptr, [](const Json&, PedalLink& link) {
                                            return read_active_curve(link);
                                        }});
}

}  // namespace vkt::pedal
