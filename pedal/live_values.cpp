/*
 * Registers the read-only pedal commands: live values, unique id, firmware information and reading
 * reference. Each exchange gets one or more feature reports through get_feature and hands them to
 * a decoder, turning its error into the command's failure. read_live_values is declared outside
 * the anonymous namespace so it can also be called directly, and it alone uses the LiveValues
 * prologue texts.
 */
#include "pedal/live_values.h"

#include "core/expected.h"
#include "core/logger.h"
#include "pedal/pedal_command.h"
#include "pedal/records_json.h"

namespace vkt::pedal {
namespace {

using namespace protocol;

constexpr const char* kModule = "hid_service";

}  // namespace

core::CommandResult read_live_values(PedalLink& link) {
    // Only this get's error is prefixed with "Read failed:"; decoder and drain errors are returned
    // as they are.
    auto raw_answer = get_feature(link.device, kRawReadings);
    if (!raw_answer) return core::CommandResult::failure("Read failed: " + raw_answer.error());
    auto readings = decode_raw_readings(raw_answer.value());
    if (!readings) return core::CommandResult::failure(readings.error());
    // The axes come from the input queue, not a feature report: an empty queue after the 4 ms wait
    // fails the whole poll with "No data received".
    auto report = drain_input_reports(link.device);
    if (!report) return core::CommandResult::failure(report.error());
    auto axes = decode_axes(report->data());
    if (!axes) return core::CommandResult::failure(axes.error());
    return core::CommandResult::success(to_json(readings.value(), axes.value()));
}

namespace {

core::CommandResult read_device_uid(PedalLink& link) {
    auto uid = decode_unique_id(get_feature(link.device, kUniqueId));
    if (!uid) return core::CommandResult::failure(uid.error());
    return core::CommandResult::success(uid.value());
}

core::CommandResult read_firmware_info(PedalLink& link) {
    // Starts as an error and is overwritten by each read, so after the retry it holds the get
    // result of the last attempt.
    GetResult answer = std::unexpected("");
    auto read = [&] {
        answer = get_feature(link.device, kFirmwareInfo);
        return decode_firmware_info(answer);
    };
    auto info = read();
    // One retry: at most two gets of the firmware info report.
    if (!info) info = read();
    if (!info) {
        // Only a pedal that refuses the report is the oldest firmware; one that dropped off the bus or whose
        // transfer stalled says nothing about its version.
        if (!answer.has_value() && !refused_by_pedal(answer.error()))
            return fail_logged(kModule, "Failed to read firmware info: " + answer.error());
        // Also reached when the get succeeded but decoding failed, since answer then holds a
        // value: the decoder's text is logged and the command succeeds with null.
        core::log::info(kModule, "{}: treating it as firmware 1.0.0", info.error());
        return core::CommandResult::success(nullptr);
    }
    core::log::info(kModule, "Pedal firmware {}.{}.{} (build {}, layout {}), needs configurator {}.{}+",
                    info->major, info->minor, info->patch, info->build_id, info->layout, info->min_app_major,
                    info->min_app_minor);
    return core::CommandResult::success(to_json(info.value()));
}

core::CommandResult read_reading_reference(PedalLink& link) {
    auto reference = decode_reading_reference(get_feature(link.device, kInputDiagnostics));
    if (!reference) return core::CommandResult::failure(reference.error());
    // The decoder answers an optional: an empty one is a success with null rather than a failure.
    if (!reference.value()) return core::CommandResult::success(nullptr);
    return core::CommandResult::success(to_json(*reference.value()));
}

}  // namespace

void register_live_value_commands(core::Registry& registry, const PedalAccess& pedal) {
    // The only command here registered with the LiveValues prologue texts.
    add_pedal_command(registry, pedal,
                      {"read_live_values",
                       {},
                       nullptr,
                       [](const Json&, PedalLink& link) { return read_live_values(link); },
                       PrologueTexts::LiveValues});
    add_pedal_command(registry, pedal, {"read_device_uid", {}, nullptr, [](const Json&, PedalLink& link) {
                                            return read_device_uid(link);
                                        }});
    add_pedal_command(registry, pedal, {"read_firmware_info", {}, nullptr, [](const Json&, PedalLink& link) {
                                            return read_firmware_info(link);
                                        }});
    add_pedal_command(registry, pedal,
                      {"read_reading_reference", {}, nullptr, [](const Json&, PedalLink& link) {
                           return read_reading_reference(link);
                       }});
}

}  // namespace vkt::pedal
