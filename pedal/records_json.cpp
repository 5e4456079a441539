/*
 * Turns the pedal's protocol records into JSON objects and back, and describes each accepted
 * record as a core::ArgType so arguments can be checked before conversion. A record's key names
 * must agree across its to_json, its _from_json function and its type function, since a key
 * renamed in one alone breaks reading what another writes. Calibration keys are snake_case while
 * the other records use camelCase.
 */
#include "pedal/records_json.h"

namespace vkt::pedal {

using core::ArgType;

Json to_json(const protocol::RawReadings& raw, const protocol::GamepadAxes& axes) {
    // Live values are nested: the 24-bit channels under "raw" and the 16-bit axes under "gamepad".
    return Json{{"raw", {{"ch1", raw.ch1}, {"ch2", raw.ch2}, {"ch3", raw.ch3}}},
                {"gamepad", {{"axis_1", axes.axis_1}, {"axis_2", axes.axis_2}, {"axis_3", axes.axis_3}}}};
}

Json to_json(const protocol::CalibrationConfig& config) {
    return Json{{"report_id", config.report_id},   {"ch1_offset", config.ch1_offset},
                {"ch2_offset", config.ch2_offset}, {"ch3_offset", config.ch3_offset},
                {"ch1_scale", config.ch1_scale},   {"ch2_scale", config.ch2_scale},
                {"ch3_scale", config.ch3_scale}};
}

Json to_json(const protocol::CurveSet& curves) {
    return Json{{"report_id", curves.report_id},
                {"accelerator", curves.accelerator},
                {"brake", curves.brake},
                {"clutch", curves.clutch}};
}

Json to_json(const protocol::FirmwareInfo& info) {
    // An absent signing key becomes JSON null rather than a missing key, so every firmware-info
    // object carries the same eight keys.
    return Json{{"layout", info.layout},
                {"major", info.major},
                {"minor", info.minor},
                {"patch", info.patch},
                {"minAppMajor", info.min_app_major},
                {"minAppMinor", info.min_app_minor},
                {"buildId", info.build_id},
                {"signingKey", info.signing_key ? Json(*info.signing_key) : Json(nullptr)}};
}

Json to_json(const protocol::ReadingReference& reference) {
    // The three offsets become a three-element array beside the state byte.
    return Json{{"offsets", reference.offsets}, {"state", reference.state}};
}

Json to_json(const protocol::InputResponse& response) {
    return Json{{"preset", response.preset},
                {"filterOrder", response.filter_order},
                {"filterFs", response.filter_fs},
                {"average", response.average}};
}

Json to_json(const protocol::BrakeLinearization& table) {
    return Json{{"enabled", table.enabled},
                {"startCounts", table.start_counts},
                {"stepCounts", table.step_counts},
                {"tableId", table.table_id},
                {"footCenti", table.foot_centi}};
}

protocol::CalibrationConfig calibration_from_json(const Json& json) {
    // Reads every key by name; report_id is carried along, though encode_calibration takes the
    // slot separately and does not use it.
    return {json.at("report_id").get<std::uint8_t>(),  json.at("ch1_offset").get<std::int32_t>(),
            json.at("ch2_offset").get<std::int32_t>(), json.at("ch3_offset").get<std::int32_t>(),
            json.at("ch1_scale").get<std::int32_t>(),  json.at("ch2_scale").get<std::int32_t>(),
            json.at("ch3_scale").get<std::int32_t>()};
}

protocol::InputResponse input_response_from_json(const Json& json) {
    const auto& average = json.at("average");
    // The averages are taken by position without a length check here, relying on the registry
    // having enforced exactly three.
    return {json.at("preset").get<std::uint8_t>(),
            json.at("filterOrder").get<std::uint8_t>(),
            json.at("filterFs").get<std::uint16_t>(),
            {average[0].get<std::uint8_t>(), average[1].get<std::uint8_t>(), average[2].get<std::uint8_t>()}};
}

protocol::BrakeLinearization brake_linearization_from_json(const Json& json) {
    // footCenti has no length limit here; encode_brake_linearization refuses more than 65 points.
    return {json.at("enabled").get<bool>(), json.at("startCounts").get<std::int32_t>(),
            json.at("stepCounts").get<std::uint32_t>(), json.at("tableId").get<std::uint32_t>(),
            json.at("footCenti").get<std::vector<std::uint16_t>>()};
}

ArgType calibration_config_type() {
    return ArgType::record({{"report_id", ArgType::u8()},
                            {"ch1_offset", ArgType::i32()},
                            {"ch2_offset", ArgType::i32()},
                            {"ch3_offset", ArgType::i32()},
                            {"ch1_scale", ArgType::i32()},
                            {"ch2_scale", ArgType::i32()},
                            {"ch3_scale", ArgType::i32()}});
}

ArgType input_response_type() {
    // "average" is a fixed list of three so input_response_from_json can index 0 … 2.
    return ArgType::record({{"preset", ArgType::u8()},
                            {"filterOrder", ArgType::u8()},
                            {"filterFs", ArgType::u16()},
                            {"average", ArgType::fixed_list(ArgType::u8(), 3)}});
}

ArgType brake_linearization_type() {
    return ArgType::record({{"enabled", ArgType::boolean()},
                            {"startCounts", ArgType::i32()},
                            {"stepCounts", ArgType::u32()},
                            {"tableId", ArgType::u32()},
                            {"footCenti", ArgType::list(ArgType::u16())}});
}

ArgType curve_type() {
    // A bare list of 16-bit values with no fixed length; encode_curves enforces exactly 17 per
    // channel.
    return ArgType::list(ArgType::u16());
}

}  // namespace vkt::pedal
