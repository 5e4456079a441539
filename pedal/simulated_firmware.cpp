/*
 * Emulates the pedal firmware's side of the report exchange. answers() decides from the installed
 * version which report ids exist; answer() fills a buffer for a get and returns its length, or 0
 * for an absent id; take() checks a written report and stores it, returning false where the
 * firmware would refuse it; outputs() turns raw converter readings into the three gamepad axes.
 * These share one state: per-slot calibration, curves and names for slot reports 1 to 10, the
 * active curve and calibration, brake zero and table, and the input response, so a take() changes
 * what later answer() and outputs() calls give. Report layouts mirror those in protocol.cpp.
 */
#include "pedal/simulated_firmware.h"

#include <algorithm>
#include <cmath>

#include "core/bytes.h"

namespace vkt::pedal::simulated {
namespace {

constexpr std::uint8_t kRawReadings = 0x02;
constexpr std::uint8_t kUniqueId = 0x04;
constexpr std::uint8_t kBrakeZero = 0x05;
constexpr std::uint8_t kBrakeTable = 0x06;
constexpr std::uint8_t kFirmwareInfo = 0x07;
constexpr std::uint8_t kDiagnostics = 0x08;
constexpr std::uint8_t kInputResponse = 0x0A;
constexpr std::uint8_t kActiveCurve = 0x10;
constexpr std::uint8_t kActiveCalibration = 0x20;
constexpr std::uint8_t kNames = 0x30;

constexpr std::size_t kCurvesLength = 104;
constexpr std::size_t kCalibrationLength = 25;
constexpr std::size_t kNameLength = 17;
constexpr std::size_t kBrakeTableLength = 147;
constexpr std::size_t kMaxTablePoints = 65;

// The slot a slot report belongs to, 1 to 10, or 0 when `id` is not one of `base`'s slot reports.
int slot_of(std::uint8_t id, std::uint8_t base) {
    // With base 0x10, id 0x13 gives 3 and 0x1A gives 10, while 0x10 itself and 0x1B give 0;
    // callers test the result as a bool, so 0 means "not a slot report".
    return id > base && id <= base + 10 ? id - base : 0;
}

std::uint8_t version_byte(std::uint32_t part) {
    // Each version part is clamped into one byte: 300 becomes 255.
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(part, 255));
}

// The unique id burnt into the microcontroller; the simulator draws it from the serial number so that one
// simulated pedal keeps its id from run to run and two differ.
std::array<std::uint8_t, 12> unique_id_for(const std::string& serial) {
    // Hashes each serial byte into a 64-bit state, then for each of the three 4-byte words
    // advances the state by a fixed step and scrambles it with shifts and multiplications; the
    // same serial always gives the same 12 bytes.
    std::uint64_t state = 0xcbf29ce484222325ULL;
    for (unsigned char c : serial) state = (state ^ c) * 0x100000001b3ULL;
    std::array<std::uint8_t, 12> id{};
    for (std::size_t i = 0; i < id.size(); i += 4) {
        state += 0x9e3779b97f4a7c15ULL;
        std::uint64_t mixed = (state ^ (state >> 30)) * 0xbf58476d1ce4e5b9ULL;
        mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebULL;
        core::write_u32_le(id, i, static_cast<std::uint32_t>(mixed ^ (mixed >> 31)));
    }
    return id;
}

constexpr std::array<std::uint16_t, 17> kLinearCurve = [] {
    std::array<std::uint16_t, 17> points{};
    // (i × 65535 + 8) / 16 rounds the straight line to the nearest count: i = 1 gives 4096, i = 8
    // gives 32768, i = 16 gives 65535.
    for (std::uint32_t i = 0; i < 17; ++i) points[i] = static_cast<std::uint16_t>((i * 65535 + 8) / 16);
    return points;
}();

std::uint16_t through_curve(const std::array<std::uint16_t, 17>& points, double position) {
    const double x = std::clamp(position, 0.0, 1.0) * 16;
    // Positions are clamped to 0 … 1 and spread over 16 segments. 0.5 gives x = 8, so exactly
    // points[8]; 1.0 gives x = 16, the segment is capped at 15 with within = 1, giving points[16]
    // without reading past the array.
    const auto segment = std::min(static_cast<std::size_t>(x), std::size_t{15});
    const double within = x - static_cast<double>(segment);
    const double value =
        points[segment] + (points[segment + 1] - static_cast<double>(points[segment])) * within;
    // Rounded to nearest and held in 0 … 65535 before narrowing.
    return static_cast<std::uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
}

// The filters the firmware can run: the built-in presets whatever the other fields say, or a custom sinc3 or
// sinc4 filter whose decimation stays in the converter's range and averages of 1 to 16 samples.
bool usable_input_response(std::uint8_t preset, std::uint8_t order, std::uint16_t fs,
                           std::span<const std::uint8_t, 3> average) {
    if (preset <= 2) return true;
    if (preset != 255 || (order != 3 && order != 4)) return false;
    // Widened to unsigned before multiplying: order 4 with fs 25 gives 100 and passes, fs 26 gives
    // 104 and fails.
    const unsigned product = unsigned{fs} * order;
    if (product < 4 || product > 100) return false;
    return std::all_of(average.begin(), average.end(), [](std::uint8_t a) { return a >= 1 && a <= 16; });
}

}  // namespace

// A min_app version that does not parse falls back to a default Version; the unique id is fixed
// here from the serial.
SimulatedFirmware::SimulatedFirmware(const FirmwareIdentity& identity)
    : min_app_(core::Version::parse_major_minor(identity.min_app_version).value_or(core::Version{})),
      signing_key_code_(identity.signing_key_code),
      unique_id_(unique_id_for(identity.serial_number)) {
    // Installed before anything is answered, since answers() depends on version_; every slot then
    // starts from factory values.
    install(identity.version, identity.build_id);
    for (std::size_t slot = 1; slot <= calibrations_.size(); ++slot) reset_profile(slot);
}

void SimulatedFirmware::reset_profile(std::size_t slot) {
    // Every slot leaves the factory with the sensors' own calibration and a linear curve.
    calibrations_.at(slot - 1).offset = kRestReading;
    calibrations_.at(slot - 1).scale = kFullTravel;
    curves_.at(slot - 1).fill(kLinearCurve);
    // An all-zero name decodes as an empty string.
    names_.at(slot - 1).fill(0);
}

void SimulatedFirmware::install(const std::string& version, const std::string& build_id) {
    version_ = core::Version::parse(version).value_or(core::Version{});
    build_id_.fill(0);
    // Build ids longer than the field are cut; shorter ones are zero-padded by the fill above,
    // which the info report's decoder uses as terminator.
    std::copy_n(build_id.begin(), std::min(build_id.size(), build_id_.size()), build_id_.begin());
}

bool SimulatedFirmware::answers(std::uint8_t id) const {
    switch (id) {
        case kRawReadings:
        case kUniqueId:
        case kActiveCurve:
        case kActiveCalibration:
            return true;
        // The oldest firmware, 1.0.0, predates the information report; every later one has it.
        case kFirmwareInfo:
            return version_ != core::Version{1, 0, 0};
        case kBrakeZero:
        case kBrakeTable:
            return version_ >= core::Version{1, 1, 0};
        case kDiagnostics:
        case kInputResponse:
            return version_ >= core::Version{1, 2, 0};
        default:
            // Slot reports 0x11–0x1A, 0x21–0x2A and 0x31–0x3A exist on every version; any other id
            // is unknown.
            return slot_of(id, kActiveCurve) || slot_of(id, kActiveCalibration) || slot_of(id, kNames);
    }
}

std::size_t SimulatedFirmware::answer(std::uint8_t id, const RawReadings& raw,
                                      std::chrono::milliseconds uptime, ReportBuffer& out) const {
    // An unanswered id returns 0 and leaves `out` untouched.
    if (!answers(id)) return 0;
    // Cleared first so fields the switch does not write, such as padding and unused table points,
    // go out as zero.
    out.fill(0);
    out[0] = id;
    const std::span<std::uint8_t> report = out;
    switch (id) {
        case kRawReadings:
            // Three 24-bit readings at 1, 4 and 7, matching decode_raw_readings.
            for (std::size_t c = 0; c < 3; ++c) core::write_u24_le(report, 1 + 3 * c, raw[c]);
            return 10;
        case kUniqueId:
            std::copy(unique_id_.begin(), unique_id_.end(), report.begin() + 1);
            return 13;
        case kBrakeZero:
            core::write_u32_le(report, 1, brake_zero_);
            return 5;
        case kBrakeTable:
            report[1] = brake_table_.enabled;
            // take() capped count at 65, so the point loop stays within the 147-byte layout.
            report[2] = brake_table_.count;
            core::write_u32_le(report, 5, static_cast<std::uint32_t>(brake_table_.start_counts));
            core::write_u32_le(report, 9, brake_table_.step_counts);
            core::write_u32_le(report, 13, brake_table_.table_id);
            for (std::size_t k = 0; k < brake_table_.count; ++k)
                core::write_u16_le(report, 17 + 2 * k, brake_table_.foot_centi[k]);
            return kBrakeTableLength;
        case kFirmwareInfo:
            // Layout 2 makes the protocol decoder read byte 7 as the signing-key code.
            report[1] = 2;
            report[2] = version_byte(version_.major);
            report[3] = version_byte(version_.minor);
            report[4] = version_byte(version_.patch);
            report[5] = version_byte(min_app_.major);
            report[6] = version_byte(min_app_.minor);
            report[7] = signing_key_code_;
            std::copy(build_id_.begin(), build_id_.end(), report.begin() + 8);
            return 16;
        case kDiagnostics: {
            report[1] = 4;
            report[2] = 3;  // channels
            const auto uptime_ms = static_cast<std::uint32_t>(uptime.count());
            core::write_u32_le(report, 4, uptime_ms);
            core::write_u32_le(report, 8, uptime_ms);  // converter cycles: one per millisecond
            core::write_u32_le(report, 12, 1000);      // cycles per second
            for (std::size_t c = 0; c < 3; ++c) {
                // Three 40-byte channel blocks at 48, 88 and 128 end at byte 168, the minimum
                // decode_reading_reference asks for.
                const auto block = report.subspan(48 + 40 * c, 40);
                core::write_u32_le(block, 0, raw[c]);
                core::write_u32_le(block, 4,
                                   raw[c]);  // after the filter, which a steady reading passes unchanged
                core::write_u32_le(block, 8, 80);  // noise, peak to peak counts
                core::write_u32_le(block, 12, static_cast<std::uint32_t>(reading_reference_[c]));
                block[16] = input_response_.average[c];
                block[17] = input_response_.filter_order;
                core::write_u16_le(block, 18, input_response_.filter_fs);
            }
            // The reading reference repeats at 228 … 239 with its state at 240; the layout byte 4
            // set above is what lets decode_reading_reference return it.
            for (std::size_t c = 0; c < 3; ++c)
                core::write_u32_le(report, 228 + 4 * c, static_cast<std::uint32_t>(reading_reference_[c]));
            report[240] = reading_reference_state_;
            return kLongestReport;
        }
        case kInputResponse:
            report[1] = input_response_.layout;
            report[2] = input_response_.preset;
            report[3] = input_response_.filter_order;
            core::write_u16_le(report, 4, input_response_.filter_fs);
            std::copy(input_response_.average.begin(), input_response_.average.end(), report.begin() + 6);
            return 10;
        // The bare ids 0x10 and 0x20 report the active slot in byte 1, two bytes in all.
        case kActiveCurve:
            report[1] = active_curve_;
            return 2;
        case kActiveCalibration:
            report[1] = active_calibration_;
            return 2;
        default:
            break;
    }
    // Each curve is 34 bytes, so accelerator, brake and clutch start at 2, 36 and 70.
    if (int slot = slot_of(id, kActiveCurve)) {
        const auto& curves = curves_[slot - 1];
        for (std::size_t curve = 0; curve < 3; ++curve)
            for (std::size_t i = 0; i < 17; ++i)
                core::write_u16_le(report, 2 + 34 * curve + 2 * i, curves[curve][i]);
        return kCurvesLength;
    }
    if (int slot = slot_of(id, kActiveCalibration)) {
        const auto& calibration = calibrations_[slot - 1];
        for (std::size_t c = 0; c < 3; ++c) {
            // Signed offsets and scales go out through their unsigned bit patterns, at 1, 5, 9 and
            // 13, 17, 21.
            core::write_u32_le(report, 1 + 4 * c, static_cast<std::uint32_t>(calibration.offset[c]));
            core::write_u32_le(report, 13 + 4 * c, static_cast<std::uint32_t>(calibration.scale[c]));
        }
        return kCalibrationLength;
    }
    // Here answers() has passed and the id is neither a curve nor a calibration slot, so it is a
    // name slot and slot_of gives 1 … 10.
    const auto& name = names_[slot_of(id, kNames) - 1];
    std::copy(name.begin(), name.end(), report.begin() + 1);
    return kNameLength;
}

bool SimulatedFirmware::take(std::span<const std::uint8_t> report) {
    // An empty write has no id and is refused.
    if (report.empty()) return false;
    const std::uint8_t id = report[0];
    const std::uint8_t* bytes = report.data();
    const std::size_t length = report.size();
    switch (id) {
        case kBrakeZero: {
            // Every write must match its report length exactly; longer or shorter buffers are
            // refused, not cut or padded.
            if (!answers(id) || length != 5) return false;
            const auto zero = core::read_u32_le(report, 1);
            if (zero > 0xFFFFFF) return false;  // not a converter reading
            brake_zero_ = zero;
            return true;
        }
        case kBrakeTable: {
            if (!answers(id) || length != kBrakeTableLength) return false;
            // The table is stored without shape checks; foot_force_mode decides later whether it
            // is used.
            BrakeTable table;
            table.enabled = bytes[1];
            // Same cap as the decoder: a count above 65 is kept as 65.
            table.count = static_cast<std::uint8_t>(std::min<std::size_t>(bytes[2], kMaxTablePoints));
            table.start_counts = static_cast<std::int32_t>(core::read_u32_le(report, 5));
            table.step_counts = core::read_u32_le(report, 9);
            table.table_id = core::read_u32_le(report, 13);
            for (std::size_t k = 0; k < table.count; ++k)
                table.foot_centi[k] = core::read_u16_le(report, 17 + 2 * k);
            brake_table_ = table;
            return true;
        }
        case kInputResponse: {
            if (!answers(id) || length != 10) return false;
            const std::array<std::uint8_t, 3> average = {bytes[6], bytes[7], bytes[8]};
            // A zero layout byte is refused, as are filters usable_input_response rejects; the
            // stored response keeps the layout sent.
            if (bytes[1] == 0 ||
                !usable_input_response(bytes[2], bytes[3], core::read_u16_le(report, 4), average))
                return false;
            input_response_ = {bytes[1], bytes[2], bytes[3], core::read_u16_le(report, 4), average};
            return true;
        }
        case kActiveCurve:
            // Active curve 0 is allowed and makes outputs() use the linear curve.
            if (length != 2 || bytes[1] > 10) return false;
            active_curve_ = bytes[1];
            return true;
        case kActiveCalibration:
            // Active calibration starts at 1 because outputs() indexes
            // calibrations_[active_calibration_ - 1]; 0 has no calibration to point at.
            if (length != 2 || bytes[1] < 1 || bytes[1] > 10) return false;
            active_calibration_ = bytes[1];
            return true;
        default:
            break;
    }
    if (int slot = slot_of(id, kActiveCurve)) {
        // Curve points are stored as sent; any 16-bit value is accepted.
        if (length != kCurvesLength) return false;
        auto& curves = curves_[slot - 1];
        for (std::size_t curve = 0; curve < 3; ++curve)
            for (std::size_t i = 0; i < 17; ++i)
                curves[curve][i] = core::read_u16_le(report, 2 + 34 * curve + 2 * i);
        return true;
    }
    if (int slot = slot_of(id, kActiveCalibration)) {
        if (length != kCalibrationLength) return false;
        // Built aside so that a bad scale on channel 3 leaves the slot's stored calibration
        // unchanged.
        Calibration calibration{};
        for (std::size_t c = 0; c < 3; ++c) {
            calibration.offset[c] = static_cast<std::int32_t>(core::read_u32_le(report, 1 + 4 * c));
            calibration.scale[c] = static_cast<std::int32_t>(core::read_u32_le(report, 13 + 4 * c));
            if (calibration.scale[c] <= 0) return false;  // the firmware divides by it
        }
        calibrations_[slot - 1] = calibration;
        return true;
    }
    if (int slot = slot_of(id, kNames)) {
        if (length != kNameLength) return false;
        // The 16 bytes are copied as sent, including anything after a zero.
        std::copy_n(bytes + 1, 16, names_[slot - 1].begin());
        return true;
    }
    return false;
}

bool SimulatedFirmware::foot_force_mode() const {
    const auto& table = brake_table_;
    // Checked on each call rather than when the table arrives: a stored table counts only while
    // the version has the report, it is enabled, has 2 … 65 points, a step of 1 … 16777215, a
    // start within ±16777215 and points that do not decrease.
    if (!answers(kBrakeTable) || table.enabled == 0 || table.count < 2 || table.step_counts < 1 ||
        table.step_counts > 0xFFFFFF || table.start_counts < -0xFFFFFF || table.start_counts > 0xFFFFFF)
        return false;
    for (std::size_t k = 1; k < table.count; ++k)
        if (table.foot_centi[k] < table.foot_centi[k - 1]) return false;
    return true;
}

// Foot force of a brake reading in 1/65536 of the table's hundredths of a kilogram-force: straight between
// the entries around the reading, held at the first and last entry beyond them. Whole numbers only, as the
// firmware computes it.
std::int64_t SimulatedFirmware::table_foot_force(std::int64_t brake_raw) const {
    const auto& table = brake_table_;
    constexpr std::int64_t kFraction = 65536;
    // Brake zero 1000, start 500, step 1000, points 0, 100, 300: raw 2000 gives distance 500,
    // index 0, within 100 × 65536 × 500 / 1000, so 50 × 65536; raw 3000 gives index 1 and 200 ×
    // 65536; raw 4000 reaches index 2 = last and holds at 300 × 65536.
    const std::int64_t distance = brake_raw - std::int64_t{brake_zero_} - table.start_counts;
    // Needs count ≥ 2 and step ≥ 1, which foot_force_mode checks before outputs() reaches here.
    const std::size_t last = table.count - 1;
    if (distance <= 0) return table.foot_centi[0] * kFraction;
    const auto step = static_cast<std::int64_t>(table.step_counts);
    const auto index = static_cast<std::size_t>(distance / step);
    if (index >= last) return table.foot_centi[last] * kFraction;
    const std::int64_t rise =
        (std::int64_t{table.foot_centi[index + 1]} - table.foot_centi[index]) * kFraction;
    // At most 65535 × 65536 × 16777215: well inside 64 bits.
    const std::int64_t within = rise * (distance - static_cast<std::int64_t>(index) * step) / step;
    return table.foot_centi[index] * kFraction + within;
}

// The brake's input (0 … 65535) in foot force mode: the foot force between the calibration's start and end
// points. A table without rise over that range leaves the sensor's straight input; a saturated converter
// reads as released.
std::uint16_t SimulatedFirmware::foot_force_input(std::int64_t raw, std::int64_t offset,
                                                  std::int64_t scale) const {
    // Readings below the offset or at or above kSaturated give 0.
    constexpr std::int64_t kSaturated = 16609442;
    constexpr std::int64_t kMaxInput = 65535;
    if (scale <= 0 || raw < offset || raw >= kSaturated) return 0;
    // The table is taken at the calibration's two ends so that the force between them maps onto 0
    // … 65535.
    const std::int64_t at_start = table_foot_force(offset);
    const std::int64_t at_end = table_foot_force(offset + scale);
    std::int64_t input;
    // With the table above, offset 1000 and scale 2000: at_start is 0, at_end 200 × 65536, and raw
    // 2000 yields 50 × 65536 × 65535 / (200 × 65536) = 16383; a flat table would give 1000 × 65535
    // / 2000 = 32767 instead.
    if (at_end <= at_start)
        input = std::min(kMaxInput, (raw - offset) * kMaxInput / scale);
    else
        input = std::clamp((table_foot_force(raw) - at_start) * kMaxInput / (at_end - at_start),
                           std::int64_t{0}, kMaxInput);
    return static_cast<std::uint16_t>(input);
}

Axes SimulatedFirmware::outputs(const RawReadings& raw) const {
    // take() only stores 1 … 10 here, so the index is 0 … 9.
    const auto& calibration = calibrations_[active_calibration_ - 1];
    Axes axes{};
    for (std::size_t c = 0; c < 3; ++c) {
        // Offset 1000, scale 2000 and raw 2000 give 0.5, which the linear curve maps to 32768;
        // values outside 0 … 1 are clamped by through_curve.
        double position = (static_cast<double>(raw[c]) - calibration.offset[c]) / calibration.scale[c];
        // Only channel index 1, the brake, switches to foot force, and only while foot_force_mode
        // holds.
        if (c == 1 && foot_force_mode())
            position = foot_force_input(raw[c], calibration.offset[c], calibration.scale[c]) / 65535.0;
        // Active curve 0 uses the linear curve on all three channels; otherwise channel c of that
        // slot's curve set.
        const auto& curve = active_curve_ == 0 ? kLinearCurve : curves_[active_curve_ - 1][c];
        axes[c] = through_curve(curve, position);
    }
    return axes;
}

}  // namespace vkt::pedal::simulated
