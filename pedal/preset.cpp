/*
 * Registers three profile commands keyed by "slotId": switching the active curve slot, and reading
 * and writing a profile's name. Switching is checked with curve_choice_refusal, the name commands
 * with preset_slot_refusal, both before the pedal is locked. The two writes log at info level
 * before sending, go out through send_report_with_retry, and log a failed send at error level
 * through fail_logged.
 */
#include "pedal/preset.h"

#include <fmt/format.h>

#include "core/logger.h"
#include "pedal/pedal_command.h"
#include "pedal/slots.h"

namespace vkt::pedal {
namespace {

using namespace protocol;

constexpr const char* kModule = "preset";

core::CommandResult set_active_preset(const Json& args, PedalLink& link) {
    auto slot = args.at("slotId").get<std::uint8_t>();
    core::log::info(kModule, "Commanding hardware to switch to Curve Preset {}", slot);
    // The switch goes to the bare kActiveCurve id with the slot encoded in the report, while curve
    // reads add the slot to the id.
    auto sent = send_report_with_retry(link.device, encode_active_slot(kActiveCurve, slot), link.sleep);
    if (!sent) return fail_logged(kModule, "Failed to set the active profile: " + sent.error());
    return core::CommandResult::success(fmt::format("Hardware switched to profile {}", slot));
}

core::CommandResult read_preset_name(const Json& args, PedalLink& link) {
    auto slot = args.at("slotId").get<std::uint8_t>();
    // The name report id is the base plus the slot: slot 3 reads kPresetNameBase + 3.
    auto name = decode_preset_name(get_feature(link.device, kPresetNameBase + slot));
    if (!name) return core::CommandResult::failure(name.error());
    return core::CommandResult::success(name.value());
}

core::CommandResult write_preset_name(const Json& args, PedalLink& link) {
    auto slot = args.at("slotId").get<std::uint8_t>();
    auto name = args.at("name").get<std::string>();
    core::log::info(kModule, "Writing new preset name '{}' to preset {}", name, slot);
    // The name goes to the encoder as given; unlike encode_curves, this encoder has no failure
    // path here.
    auto sent = send_report_with_retry(link.device, encode_preset_name(slot, name), link.sleep);
    if (!sent) return fail_logged(kModule, "Failed to save the profile name: " + sent.error());
    return core::CommandResult::success(fmt::format("Saved name to profile {}", slot));
}

}  // namespace

void register_preset_commands(core::Registry& registry, const PedalAccess& pedal) {
    using core::ArgType;
    // Choosing a curve slot and naming a preset are checked by different refusals.
    add_pedal_command(registry, pedal,
                      {"set_active_preset",
                       {{"slotId", ArgType::u8()}},
                       slot_precheck("slotId", curve_choice_refusal),
                       set_active_preset});
    add_pedal_command(registry, pedal,
                      {"read_preset_name",
                       {{"slotId", ArgType::u8()}},
                       slot_precheck("slotId", preset_slot_refusal),
                       read_preset_name});
    add_pedal_command(registry, pedal,
                      {"write_preset_name",
                       {{"slotId", ArgType::u8()}, {"name", ArgType::text()}},
                       slot_precheck("slotId", preset_slot_refusal),
                       write_preset_name});
}

}  // namespace vkt::pedal
