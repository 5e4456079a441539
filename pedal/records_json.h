// The pedal records as the interface sees them: JSON keys exactly as named, in order, and the argument
// types the registry checks them against.
#pragma once

#include "core/arg_type.h"
#include "core/json.h"
#include "pedal/protocol.h"

namespace vkt::pedal {

Json to_json(const protocol::RawReadings& raw, const protocol::GamepadAxes& axes);  // LiveValues
Json to_json(const protocol::CalibrationConfig& config);
Json to_json(const protocol::CurveSet& curves);
Json to_json(const protocol::FirmwareInfo& info);
Json to_json(const protocol::ReadingReference& reference);
Json to_json(const protocol::InputResponse& response);
Json to_json(const protocol::BrakeLinearization& table);

// From arguments the registry has already checked against the types below.
protocol::CalibrationConfig calibration_from_json(const Json& json);
protocol::InputResponse input_response_from_json(const Json& json);
protocol::BrakeLinearization brake_linearization_from_json(const Json& json);

core::ArgType calibration_config_type();
core::ArgType input_response_type();
core::ArgType brake_linearization_type();
core::ArgType curve_type();

}  // namespace vkt::pedal
