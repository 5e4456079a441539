/*
 * Registers six pedal commands for the input response, brake zero and brake linearization. Each
 * read fetches its feature report from the device and decodes it. Each write turns its argument
 * into a record, logs it, encodes it and sends it with retries through store. Every command goes
 * to add_pedal_command with its argument types, and none has a precheck.
 */
#include "pedal/brake_and_response.h"

#include "core/expected.h"
#include "core/logger.h"
#include "pedal/pedal_command.h"
#include "pedal/records_json.h"

namespace vkt::pedal {
namespace {

using namespace protocol;

// The log module for every message in this file.
constexpr const char* kModule = "hid_service";

// Encodes, sends, and answers `saved`; every failure after the prologue is logged with its text.
core::CommandResult store(const core::Expected<Bytes>& report, PedalLink& link, const char* send_failed,
                          const char* saved) {
    // An encoding failure is logged with its own text, while a send failure is logged after the
    // caller's lead-in, such as "Failed to save brake zero: " followed by the send error.
    if (!report) return fail_logged(kModule, report.error());
    auto sent = send_report_with_retry(link.device, report.value(), link.sleep);
    if (!sent) return fail_logged(kModule, send_failed + sent.error());
    return core::CommandResult::success(saved);
}

// Decoded records reach the result as JSON through to_json; a decode failure is returned as it
// stands and is not logged.
template <typename T>
core::CommandResult answer(const core::Expected<T>& decoded) {
    if (!decoded) return core::CommandResult::failure(decoded.error());
    return core::CommandResult::success(to_json(decoded.value()));
}

core::CommandResult write_input_response(const Json& args, PedalLink& link) {
    auto response = input_response_from_json(args.at("response"));
    core::log::info(kModule, "Writing input response to the pedal: {}", describe_input_response(response));
    return store(encode_input_response(response), link,
                 "Failed to save the input response: ", "Input response saved");
}

core::CommandResult read_brake_zero(PedalLink& link) {
    auto zero = decode_brake_zero(get_feature(link.device, kBrakeZero));
    // Unlike the other reads, a failure here is returned without logging and the decoded value
    // goes into the result as it is, without to_json.
    if (!zero) return core::CommandResult::failure(zero.error());
    return core::CommandResult::success(zero.value());
}

core::CommandResult write_brake_zero(const Json& args, PedalLink& link) {
    // The argument is declared ArgType::u32() where this command is registered.
    auto zero_raw = args.at("zeroRaw").get<std::uint32_t>();
    core::log::info(kModule, "Writing brake zero {} to the pedal", zero_raw);
    return store(encode_brake_zero(zero_raw), link, "Failed to save brake zero: ", "Brake zero saved");
}

core::CommandResult write_brake_linearization(const Json& args, PedalLink& link) {
    auto table = brake_linearization_from_json(args.at("linearization"));
    // The table identifier is logged as eight upper-case hex digits, zero-padded.
    core::log::info(kModule,
                    "Writing brake linearization to the pedal: enabled {}, {} points, table 0x{:08X}",
                    table.enabled, table.foot_centi.size(), table.table_id);
    return store(encode_brake_linearization(table), link,
                 "Failed to save brake linearization: ", "Brake linearization saved");
}

}  // namespace

void register_brake_and_response_commands(core::Registry& registry, const PedalAccess& pedal) {
    using core::ArgType;
    // The third field, which the calibration commands fill with slot_precheck, is null for every
    // command here.
    add_pedal_command(registry, pedal,
                      {"read_input_response", {}, nullptr, [](const Json&, PedalLink& link) {
                           return answer(decode_input_response(get_feature(link.device, kInputResponse)));
                       }});
    add_pedal_command(
        registry, pedal,
        {"write_input_response", {{"response", input_response_type()}}, nullptr, write_input_response});
    add_pedal_command(registry, pedal, {"read_brake_zero", {}, nullptr, [](const Json&, PedalLink& link) {
                                            return read_brake_zero(link);
                                        }});
    add_pedal_command(registry, pedal,
                      {"write_brake_zero", {{"zeroRaw", ArgType::u32()}}, nullptr, write_brake_zero});
    add_pedal_command(
        registry, pedal,
        {"read_brake_linearization", {}, nullptr, [](const Json&, PedalLink& link) {
             // The linearization is read from its own feature report and answered as JSON, like
             // the input response.
             return answer(decode_brake_linearization(get_feature(link.device, kBrakeLinearization)));
         }});
    add_pedal_command(registry, pedal,
                      {"write_brake_linearization",
                       {{"linearization", brake_linearization_type()}},
                       nullptr,
                       write_brake_linearization});
}

}  // namespace vkt::pedal
