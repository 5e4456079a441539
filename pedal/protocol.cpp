/*
 * Converts between the pedal's reports and typed records. Each decode_ function takes the result
 * of a feature-report get (or a raw input report), checks that enough bytes arrived and, for
 * optional reports, that the pedal echoed the report id, then reads little-endian fields at fixed
 * offsets. Each encode_ function checks a record's values and lays them out in a zeroed buffer
 * whose byte 0 is the report id. Errors come back as message strings inside core::Expected. Slot
 * reports take their id as a base id plus the slot number, so curves, calibration and names each
 * share one layout across all slots.
 */
#include "pedal/protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/bytes.h"
#include "core/expected.h"
#include "core/utf8.h"

namespace vkt::pedal::protocol {
namespace {

using std::uint8_t;

// Reinterprets the unsigned little-endian word as two's complement, so bytes FF FF FF FF read as
// -1; offsets, scales and the table start use it.
std::int32_t i32(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<std::int32_t>(core::read_u32_le(bytes, at));
}
// Inverse of i32: -1 goes out as FF FF FF FF.
void put_i32(Bytes& bytes, std::size_t at, std::int32_t value) {
    core::write_u32_le(bytes, at, static_cast<std::uint32_t>(value));
}

// The pedal answered with at least `minimum` bytes and echoed `report_id`.
bool answered(const GetResult& answer, std::size_t minimum, uint8_t report_id) {
    // Optional reports are detected this way: a failed get, a short answer or a different id in
    // byte 0 all count as the report not existing on this firmware.
    return answer.has_value() && answer.value().count >= minimum && answer.value().bytes[0] == report_id;
}

// T cannot be deduced from a message, so callers name it, as in fail<Bytes>(...).
template <typename T>
core::Expected<T> fail(std::string message) {
    return std::unexpected(std::move(message));
}

// Callers see these texts whenever an optional report is missing, whether the get failed, came
// back short or echoed another id.
constexpr const char* kBrakeZeroUnsupported = "Brake zero not supported by this pedal's firmware";
constexpr const char* kLinearizationUnsupported =
    "Brake linearization not supported by this pedal's firmware";
constexpr const char* kFirmwareInfoUnsupported = "Firmware info not supported by this pedal's firmware";
constexpr const char* kDiagnosticsUnsupported = "Input diagnostics not supported by this pedal's firmware";
constexpr const char* kInputResponseUnsupported = "Input response not supported by this pedal's firmware";

// Full lengths including the id byte: 147 = 17 header bytes + 65 points × 2; 104 = 2 + 3 channels
// × 17 points × 2; 25 = 1 + 6 words × 4; 17 = 1 + 16 name bytes.
constexpr std::size_t kLinearizationReportSize = 147;
constexpr std::size_t kCurveReportSize = 104;
constexpr std::size_t kCalibrationReportSize = 25;
constexpr std::size_t kPresetNameReportSize = 17;
// One byte short of the 16-byte name field, so its last byte stays zero and a decoder searching
// for a zero finds one.
constexpr std::size_t kPresetNameMaxBytes = 15;

}  // namespace

core::Expected<RawReadings> decode_raw_readings(const FeatureAnswer& answer) {
    // Bytes the pedal did not send would read as zeros, which look like real readings.
    if (answer.count < kRawReadingsRequestSize)
        return fail<RawReadings>(fmt::format("Incomplete read: {} bytes", answer.count));
    auto bytes = answer.buffer();
    // Three 24-bit channels back to back at bytes 1, 4 and 7, after the id byte.
    return RawReadings{core::read_u24_le(bytes, 1), core::read_u24_le(bytes, 4), core::read_u24_le(bytes, 7)};
}

core::Expected<GamepadAxes> decode_axes(std::span<const uint8_t> report) {
    // Axes are 16-bit at bytes 1, 3 and 5, so the last ends at byte 7; shorter input reports are
    // refused rather than read past.
    if (report.size() < 7) return fail<GamepadAxes>(fmt::format("Report too short: {} bytes", report.size()));
    return GamepadAxes{core::read_u16_le(report, 1), core::read_u16_le(report, 3),
                       core::read_u16_le(report, 5)};
}

core::Expected<std::string> decode_unique_id(const GetResult& answer) {
    // A failed get keeps the library's message behind a prefix instead of a generic unsupported
    // text.
    if (!answer) return fail<std::string>("Failed to read UID feature report: " + answer.error());
    if (answer.value().count < 13)
        return fail<std::string>(fmt::format("Incomplete read: {} bytes", answer.value().count));
    auto id = answer.value().buffer().subspan(1, 12);
    // The twelve id bytes after the report id, each as two uppercase hex digits joined by colons:
    // bytes 0A, FF, 03 begin "0A:FF:03".
    return fmt::format("{:02X}", fmt::join(id, ":"));
}

core::Expected<std::uint32_t> decode_brake_zero(const GetResult& answer) {
    // Needs 5 bytes: the id plus a 32-bit zero point at byte 1.
    if (!answered(answer, 5, kBrakeZero)) return fail<std::uint32_t>(kBrakeZeroUnsupported);
    return core::read_u32_le(answer.value().buffer(), 1);
}

core::Expected<Bytes> encode_brake_zero(std::uint32_t zero_raw) {
    // The converter range is 0 … 16777215; 16777216 is refused, so only the low three bytes of the
    // written word can be nonzero.
    if (zero_raw > kMaxRawReading)
        return fail<Bytes>(fmt::format("Brake zero {} is not a 24-bit ADC value", zero_raw));
    Bytes report(5, 0);
    report[0] = kBrakeZero;
    core::write_u32_le(report, 1, zero_raw);
    return report;
}

core::Expected<BrakeLinearization> decode_brake_linearization(const GetResult& answer) {
    if (!answered(answer, kLinearizationReportSize, kBrakeLinearization))
        return fail<BrakeLinearization>(kLinearizationUnsupported);
    auto bytes = answer.value().buffer();
    BrakeLinearization table;
    table.enabled = bytes[1] != 0;
    // A count byte above 65 is capped, so a reply claiming 200 points yields 65 and reads never go
    // past byte 146.
    std::size_t points = std::min<std::size_t>(bytes[2], kMaxLinearizationPoints);
    table.start_counts = i32(bytes, 5);
    table.step_counts = core::read_u32_le(bytes, 9);
    table.table_id = core::read_u32_le(bytes, 13);
    // Point k sits at 17 + 2k; bytes 3 and 4 are not read.
    for (std::size_t k = 0; k < points; ++k) table.foot_centi.push_back(core::read_u16_le(bytes, 17 + 2 * k));
    return table;
}

core::Expected<Bytes> encode_brake_linearization(const BrakeLinearization& table) {
    const auto& points = table.foot_centi;
    // The count must fit in 65 whether or not the table is enabled, since byte 2 and the point
    // area have no room for more.
    if (points.size() > kMaxLinearizationPoints)
        return fail<Bytes>(fmt::format("At most 65 points, got {}", points.size()));
    // A disabled table is written with whatever points and counts it holds; only enabled tables
    // get the shape checks.
    if (table.enabled) {
        // Enabled tables need at least two points, |start| ≤ 16777215 (widened to 64 bits first so
        // abs of the most negative int32 is representable), a step of 1 … 16777215 and
        // non-decreasing points; equal neighbours pass, as in 0, 50, 50, 90.
        bool valid = points.size() >= 2 &&
                     std::abs(static_cast<std::int64_t>(table.start_counts)) <= kMaxRawReading &&
                     table.step_counts >= 1 && table.step_counts <= kMaxRawReading &&
                     std::is_sorted(points.begin(), points.end());
        if (!valid)
            return fail<Bytes>("Invalid brake linearization: needs 2-65 non-decreasing points and a step");
    }
    // Zero-filled, so bytes 3–4 and any points beyond the count go out as zero.
    Bytes report(kLinearizationReportSize, 0);
    report[0] = kBrakeLinearization;
    report[1] = table.enabled ? 1 : 0;
    report[2] = static_cast<uint8_t>(points.size());
    put_i32(report, 5, table.start_counts);
    core::write_u32_le(report, 9, table.step_counts);
    core::write_u32_le(report, 13, table.table_id);
    for (std::size_t k = 0; k < points.size(); ++k) core::write_u16_le(report, 17 + 2 * k, points[k]);
    return report;
}

std::optional<std::string> signing_key_name(uint8_t code) {
    // Only the upper four bits choose the name, so 0x15 and 0x1F give the same one; codes from
    // 0x30 up all give "unknown", so the result always holds a value.
    switch (code >> 4) {
        case 0:
            return "dev";
        case 1:
            return "vkt-1";
        case 2:
            return "vkt-2";
        default:
            return "unknown";
    }
}

core::Expected<FirmwareInfo> decode_firmware_info(const GetResult& answer) {
    // Needs 16 bytes and a nonzero layout byte at 1; a zero layout counts as unsupported.
    if (!answered(answer, 16, kFirmwareInfo) || answer.value().bytes[1] == 0)
        return fail<FirmwareInfo>(kFirmwareInfoUnsupported);
    auto bytes = answer.value().buffer();
    // Bytes 1–6 in order: layout, major, minor, patch, then the min_app major and minor; build id
    // and signing key are filled below.
    FirmwareInfo info{bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], {}, std::nullopt};
    // The build id is up to 8 bytes at 8 … 15, cut at the first zero; a full 8-byte id has no zero
    // and is kept whole.
    auto build_field = bytes.subspan(8, 8);
    auto end = std::find(build_field.begin(), build_field.end(), 0);
    info.build_id = core::utf8_lossy({build_field.begin(), end});
    // Byte 7 is read as a signing-key code only from layout 2 on; older layouts leave signing_key
    // empty, which to_json writes as null.
    if (info.layout >= 2) info.signing_key = signing_key_name(bytes[7]);
    return info;
}

bool refused_by_pedal(const std::string& hid_error) {
    // hidapi only gives the system's text: a stalled control request is EPIPE, described as hidapi does.
    return hid_error.ends_with(std::string(": ") + std::strerror(EPIPE));
}

core::Expected<std::optional<ReadingReference>> decode_reading_reference(const GetResult& answer) {
    using Result = std::optional<ReadingReference>;
    // Fewer than 168 bytes or a zero layout byte is an error, while an answer that passes that but
    // has layout 1–3 or fewer than 244 bytes is a success holding nothing.
    if (!answered(answer, 168, kInputDiagnostics) || answer.value().bytes[1] == 0)
        return fail<Result>(kDiagnosticsUnsupported);
    if (answer.value().bytes[1] < 4 || answer.value().count < 244) return Result{};
    auto bytes = answer.value().buffer();
    // Three signed offsets at 228, 232 and 236, then the state byte at 240.
    return Result{ReadingReference{{i32(bytes, 228), i32(bytes, 232), i32(bytes, 236)}, bytes[240]}};
}

core::Expected<InputResponse> decode_input_response(const GetResult& answer) {
    // Needs 10 bytes and a nonzero layout in byte 1; the layout itself is not kept in
    // InputResponse.
    if (!answered(answer, 10, kInputResponse) || answer.value().bytes[1] == 0)
        return fail<InputResponse>(kInputResponseUnsupported);
    auto bytes = answer.value().buffer();
    // Preset at 2, filter order at 3, filter FS at 4–5 and one average per channel at 6–8.
    return InputResponse{bytes[2], bytes[3], core::read_u16_le(bytes, 4), {bytes[6], bytes[7], bytes[8]}};
}

std::string describe_input_response(const InputResponse& response) {
    // Preset 255, order 3, FS 20 and averages 4, 4, 8 read "preset 255, sinc3 FS 20, average [4,
    // 4, 8]"; also used in encode_input_response's rejection text.
    return fmt::format("preset {}, sinc{} FS {}, average [{}]", response.preset, response.filter_order,
                       response.filter_fs, fmt::join(response.average, ", "));
}

core::Expected<Bytes> encode_input_response(const InputResponse& response) {
    // Presets 0, 1 and 2 pass whatever the other fields hold; only preset 255 has its filter
    // fields checked.
    bool builtin = response.preset <= 2;
    // FS × order must lie in 4 … 100: order 4 with FS 25 gives 100 and passes, FS 26 gives 104 and
    // fails; the operands promote to int, so 65535 × 4 fits. Each average must be 1 … 16.
    bool custom = response.preset == 255 && (response.filter_order == 3 || response.filter_order == 4) &&
                  response.filter_fs * response.filter_order >= 4 &&
                  response.filter_fs * response.filter_order <= 100 &&
                  std::all_of(response.average.begin(), response.average.end(),
                              [](uint8_t average) { return average >= 1 && average <= 16; });
    if (!builtin && !custom)
        return fail<Bytes>("Invalid input response: " + describe_input_response(response));
    Bytes report(10, 0);
    report[0] = kInputResponse;
    // Layout byte is always written as 1; the simulated firmware refuses a zero here.
    report[1] = 1;
    report[2] = response.preset;
    report[3] = response.filter_order;
    core::write_u16_le(report, 4, response.filter_fs);
    std::copy(response.average.begin(), response.average.end(), report.begin() + 6);
    return report;
}

core::Expected<uint8_t> decode_active_slot(const GetResult& answer) {
    if (!answer) return fail<uint8_t>(answer.error());
    // Without byte 1 there is no slot: reading it as 0 would report the linear curve or a slot that is none.
    if (answer.value().count < 2)
        return fail<uint8_t>(fmt::format("Incomplete read: {} bytes", answer.value().count));
    return answer.value().bytes[1];
}

core::Expected<CurveSet> decode_curves(const GetResult& answer) {
    if (!answer) return fail<CurveSet>("Failed to read feature report: " + answer.error());
    if (answer.value().count < kCurveReportSize)
        return fail<CurveSet>(fmt::format("Incomplete read: {} bytes", answer.value().count));
    auto bytes = answer.value().buffer();
    CurveSet curves;
    // The id comes from the answer, so the slot can be recovered as report_id − 0x10; byte 1 is
    // not read.
    curves.report_id = bytes[0];
    for (std::size_t i = 0; i < kCurvePoints; ++i) {
        // Each channel is 17 16-bit points, 34 bytes apart: accelerator from byte 2, brake from
        // 36, clutch from 70, the last ending at byte 103.
        curves.accelerator.push_back(core::read_u16_le(bytes, 2 + 2 * i));
        curves.brake.push_back(core::read_u16_le(bytes, 36 + 2 * i));
        curves.clutch.push_back(core::read_u16_le(bytes, 70 + 2 * i));
    }
    return curves;
}

core::Expected<Bytes> encode_curves(uint8_t slot, const CurveSet& curves) {
    // Missing or extra points are refused rather than padded or cut.
    if (curves.accelerator.size() != kCurvePoints || curves.brake.size() != kCurvePoints ||
        curves.clutch.size() != kCurvePoints)
        return fail<Bytes>("Invalid curve length. All channels must have exactly 17 points");
    Bytes report(kCurveReportSize, 0);
    // Slot 3 gives id 0x13; slot 0 gives 0x10, the same id as the active-curve report.
    report[0] = static_cast<uint8_t>(kActiveCurve + slot);
    for (std::size_t i = 0; i < kCurvePoints; ++i) {
        core::write_u16_le(report, 2 + 2 * i, curves.accelerator[i]);
        core::write_u16_le(report, 36 + 2 * i, curves.brake[i]);
        core::write_u16_le(report, 70 + 2 * i, curves.clutch[i]);
    }
    return report;
}

core::Expected<CalibrationConfig> decode_calibration(const GetResult& answer) {
    if (!answer) return fail<CalibrationConfig>("HID read error: " + answer.error());
    if (answer.value().count < kCalibrationReportSize)
        return fail<CalibrationConfig>(
            fmt::format("Expected at least 25 bytes, got {}", answer.value().count));
    auto bytes = answer.value().buffer();
    // Byte 0 is kept as report_id; the six signed words follow at 1, 5, 9 (offsets) and 13, 17, 21
    // (scales).
    return CalibrationConfig{bytes[0],       i32(bytes, 1),  i32(bytes, 5), i32(bytes, 9),
                             i32(bytes, 13), i32(bytes, 17), i32(bytes, 21)};
}

core::Expected<Bytes> encode_calibration(uint8_t slot, const CalibrationConfig& config) {
    // Only scales are checked, since the firmware divides by them; offsets may be any int32,
    // negative included.
    const std::pair<std::int32_t, const char*> scales[] = {{config.ch1_scale, "ch1 (clutch)"},
                                                           {config.ch2_scale, "ch2 (brake)"},
                                                           {config.ch3_scale, "ch3 (throttle)"}};
    for (const auto& [scale, channel] : scales) {
        if (scale <= 0)
            return fail<Bytes>(fmt::format("Calibration scale {} for {} must be above 0", scale, channel));
    }
    Bytes report(kCalibrationReportSize, 0);
    // Calibration slot n goes out as 0x20 + n, the same scheme encode_curves uses from 0x10.
    report[0] = static_cast<uint8_t>(kActiveCalibration + slot);
    const std::int32_t fields[] = {config.ch1_offset, config.ch2_offset, config.ch3_offset,
                                   config.ch1_scale,  config.ch2_scale,  config.ch3_scale};
    // Offsets land at bytes 1, 5, 9 and scales at 13, 17, 21, matching decode_calibration's reads.
    for (std::size_t i = 0; i < 6; ++i) put_i32(report, 1 + 4 * i, fields[i]);
    return report;
}

core::Expected<std::string> decode_preset_name(const GetResult& answer) {
    if (!answer) return fail<std::string>("HID read error: " + answer.error());
    // The 16-byte name field after the id; the buffer is zero past what the pedal sent, so the
    // search for a zero below ends a short answer's name too.
    auto field = answer.value().buffer().subspan(1, 16);
    auto end = std::find(field.begin(), field.end(), 0);
    return std::string(core::trim_unicode_space(core::utf8_lossy({field.begin(), end})));
}

Bytes encode_preset_name(uint8_t slot, const std::string& name) {
    Bytes report(kPresetNameReportSize, 0);
    report[0] = static_cast<uint8_t>(kPresetNameBase + slot);
    // With at most 15 bytes copied, byte 16 stays zero and the name field keeps its terminating
    // zero.
    std::size_t kept = core::utf8_cut(name, kPresetNameMaxBytes);
    std::copy_n(name.begin(), kept, report.begin() + 1);
    return report;
}

Bytes encode_active_slot(uint8_t base_report, uint8_t slot) {
    // Two bytes, base id then slot: (0x20, 4) selects calibration slot 4; (0x10, 0) selects the
    // linear curve in the simulated firmware.
    return {base_report, slot};
}

}  // namespace vkt::pedal::protocol
