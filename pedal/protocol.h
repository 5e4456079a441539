// The pedal's HID reports: ids, byte layouts, and the encoders and decoders with the checks they make.
// Pure functions: bytes in, values out; nothing here touches a device.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/expected.h"

namespace vkt::pedal::protocol {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kRawReadings = 0x02;
inline constexpr std::uint8_t kUniqueId = 0x04;
inline constexpr std::uint8_t kBrakeZero = 0x05;
inline constexpr std::uint8_t kBrakeLinearization = 0x06;
inline constexpr std::uint8_t kFirmwareInfo = 0x07;
inline constexpr std::uint8_t kInputDiagnostics = 0x08;
inline constexpr std::uint8_t kInputResponse = 0x0A;
inline constexpr std::uint8_t kActiveCurve = 0x10;        // curves of slot n: 0x10 + n
inline constexpr std::uint8_t kActiveCalibration = 0x20;  // calibration of slot n: 0x20 + n
inline constexpr std::uint8_t kPresetNameBase = 0x30;     // name of slot n: 0x30 + n

inline constexpr std::size_t kFeatureBufferSize = 256;
inline constexpr std::size_t kRawReadingsRequestSize = 10;
inline constexpr std::size_t kInputReportBufferSize = 64;
inline constexpr std::size_t kCurvePoints = 17;
inline constexpr std::size_t kMaxLinearizationPoints = 65;
inline constexpr std::uint32_t kMaxRawReading = 16777215;

// What a feature-report get brought back: the zeroed buffer handed to the library (the pedal's bytes at
// the front, zeros after them) and the count the pedal returned.
struct FeatureAnswer {
    std::array<std::uint8_t, kFeatureBufferSize> bytes{};
    std::size_t buffer_size = kFeatureBufferSize;
    std::size_t count = 0;

    std::span<const std::uint8_t> buffer() const { return {bytes.data(), buffer_size}; }
};
using GetResult = core::Expected<FeatureAnswer>;

struct RawReadings {
    std::uint32_t ch1 = 0, ch2 = 0, ch3 = 0;
};
struct GamepadAxes {
    std::uint16_t axis_1 = 0, axis_2 = 0, axis_3 = 0;
};
struct CalibrationConfig {
    std::uint8_t report_id = 0;
    std::int32_t ch1_offset = 0, ch2_offset = 0, ch3_offset = 0;
    std::int32_t ch1_scale = 0, ch2_scale = 0, ch3_scale = 0;
};
struct CurveSet {
    std::uint8_t report_id = 0;
    std::vector<std::uint16_t> accelerator, brake, clutch;  // channel 1, 2, 3
};
struct FirmwareInfo {
    std::uint8_t layout = 0, major = 0, minor = 0, patch = 0, min_app_major = 0, min_app_minor = 0;
    std::string build_id;
    std::optional<std::string> signing_key;
};
struct ReadingReference {
    std::array<std::int32_t, 3> offsets{};
    std::uint8_t state = 0;
};
struct InputResponse {
    std::uint8_t preset = 0, filter_order = 0;
    std::uint16_t filter_fs = 0;
    std::array<std::uint8_t, 3> average{};
};
struct BrakeLinearization {
    bool enabled = false;
    std::int32_t start_counts = 0;
    std::uint32_t step_counts = 0, table_id = 0;
    std::vector<std::uint16_t> foot_centi;
};

// Fewer than the 10 bytes asked for: "Incomplete read: {} bytes".
core::Expected<RawReadings> decode_raw_readings(const FeatureAnswer& answer);
core::Expected<GamepadAxes> decode_axes(std::span<const std::uint8_t> report);
core::Expected<std::string> decode_unique_id(const GetResult& answer);
core::Expected<std::uint32_t> decode_brake_zero(const GetResult& answer);
core::Expected<Bytes> encode_brake_zero(std::uint32_t zero_raw);
core::Expected<BrakeLinearization> decode_brake_linearization(const GetResult& answer);
core::Expected<Bytes> encode_brake_linearization(const BrakeLinearization& linearization);
core::Expected<FirmwareInfo> decode_firmware_info(const GetResult& answer);
// Whether a failed get was the pedal refusing the report (it stalls requests for reports its firmware lacks),
// as opposed to a transfer that failed (an unplugged pedal, a timeout).
bool refused_by_pedal(const std::string& hid_error);
// Nothing for an answer too old or too short to carry the reading reference.
core::Expected<std::optional<ReadingReference>> decode_reading_reference(const GetResult& answer);
core::Expected<InputResponse> decode_input_response(const GetResult& answer);
core::Expected<Bytes> encode_input_response(const InputResponse& response);
std::string describe_input_response(const InputResponse& response);
// Byte 1 of the answer to 0x10 or 0x20; a failed get is the library's text unchanged, an answer without
// byte 1 "Incomplete read: {} bytes".
core::Expected<std::uint8_t> decode_active_slot(const GetResult& answer);
core::Expected<CurveSet> decode_curves(const GetResult& answer);
core::Expected<Bytes> encode_curves(std::uint8_t slot, const CurveSet& curves);
core::Expected<CalibrationConfig> decode_calibration(const GetResult& answer);
core::Expected<Bytes> encode_calibration(std::uint8_t slot, const CalibrationConfig& config);
core::Expected<std::string> decode_preset_name(const GetResult& answer);
Bytes encode_preset_name(std::uint8_t slot, const std::string& name);
Bytes encode_active_slot(std::uint8_t base_report, std::uint8_t slot);

std::optional<std::string> signing_key_name(std::uint8_t code);

}  // namespace vkt::pedal::protocol
