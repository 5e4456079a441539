#include "pedal/pedal_commands.h"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "core/app_state.h"
#include "core/run_on_worker.h"
#include "pedal/hid_service.h"
#include "pedal/slots.h"

namespace vkt::pedal {
namespace {

using core::ArgType;
using core::CommandContext;
using core::CommandResult;


using SlotCheck = std::optional<std::string> (*)(std::uint8_t);

struct PedalCommand {
    const char* name;
    std::vector<core::Param> params;
    const char* slot_key = nullptr;  // the argument checked before anything else
    SlotCheck slot_check = nullptr;
};

ArgType calibration_config() {
    return ArgType::record({{"report_id", ArgType::u8()},
                            {"ch1_offset", ArgType::i32()},
                            {"ch2_offset", ArgType::i32()},
                            {"ch3_offset", ArgType::i32()},
                            {"ch1_scale", ArgType::i32()},
                            {"ch2_scale", ArgType::i32()},
                            {"ch3_scale", ArgType::i32()}});
}

ArgType input_response() {
    return ArgType::record({{"preset", ArgType::u8()},
                            {"filterOrder", ArgType::u8()},
                            {"filterFs", ArgType::u16()},
                            {"average", ArgType::fixed_list(ArgType::u8(), 3)}});
}

ArgType brake_linearization() {
    return ArgType::record({{"enabled", ArgType::boolean()},
                            {"startCounts", ArgType::i32()},
                            {"stepCounts", ArgType::u32()},
                            {"tableId", ArgType::u32()},
                            {"footCenti", ArgType::list(ArgType::u16())}});
}

std::vector<PedalCommand> pedal_commands() {
    auto curve = ArgType::list(ArgType::u16());
    return {
        {"read_live_values", {}},
        {"read_device_uid", {}},
        {"read_firmware_info", {}},
        {"read_reading_reference", {}},
        {"read_calibration", {{"slot", ArgType::u8()}}, "slot", slot_refusal},
        {"write_calibration", {{"slot", ArgType::u8()}, {"config", calibration_config()}}, "slot", slot_refusal},
        {"read_active_calibration", {}},
        {"set_active_calibration", {{"slotId", ArgType::u8()}}, "slotId", slot_refusal},
        {"read_curve", {{"slot", ArgType::u8()}}, "slot", slot_refusal},
        {"write_curve",
         {{"slot", ArgType::u8()}, {"accelerator", curve}, {"brake", curve}, {"clutch", curve}},
         "slot",
         slot_refusal},
        {"read_active_curve", {}},
        {"set_active_preset", {{"slotId", ArgType::u8()}}, "slotId", curve_choice_refusal},
        {"read_preset_name", {{"slotId", ArgType::u8()}}, "slotId", preset_slot_refusal},
        {"write_preset_name", {{"slotId", ArgType::u8()}, {"name", ArgType::text()}}, "slotId", preset_slot_refusal},
        {"read_input_response", {}},
        {"write_input_response", {{"response", input_response()}}},
        {"read_brake_zero", {}},
        {"write_brake_zero", {{"zeroRaw", ArgType::u32()}}},
        {"read_brake_linearization", {}},
        {"write_brake_linearization", {{"linearization", brake_linearization()}}},
    };
}

}  // namespace

void register_pedal_commands(core::Registry& registry) {
    for (auto& command : pedal_commands()) {
        std::string name = command.name;
        auto texts = name == "read_live_values" ? PrologueTexts::LiveValues : PrologueTexts::DeviceCommand;
        registry.add(name, std::move(command.params),
                     [name, texts, slot_key = command.slot_key, slot_check = command.slot_check](
                         const Json& args, CommandContext& context) {
                         auto& state = context.state();
                         return core::run_on_worker(state.blocking_pool, [&, args]() -> CommandResult {
                             if (slot_check) {
                                 if (auto refused = slot_check(args.at(slot_key).get<std::uint8_t>()))
                                     return CommandResult::failure(*refused);
                             }
                             return with_connected_pedal(state.connection, texts, [&](HidDevice&) {
                                 // The report exchange of each command arrives with the pedal protocol.
                                 return CommandResult::failure(
                                     fmt::format("{} is not available in this version yet", name));
                             });
                         });
                     });
    }
}

}  // namespace vkt::pedal
