// The simulated pedal against the report layouts, byte by byte: which firmware answers what, what it stores
// and refuses, and the axes it computes. Bytes are built and read by hand here so that the configurator's
// codecs can later be checked against this model without checking themselves.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/expected.h"
#include "pedal/simulated_pedal.h"

namespace vkt::pedal {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Axes = std::array<std::uint16_t, 3>;
using Triple = std::array<std::int32_t, 3>;
using Curve = std::array<std::uint16_t, 17>;

constexpr const char* kGetStall = "ioctl (GFEATURE): Broken pipe";
constexpr const char* kSendStall = "ioctl (SFEATURE): Broken pipe";

std::unique_ptr<HidDevice> open(const std::shared_ptr<SimulatedPedal>& pedal) {
    auto context = SimulatedBackend(pedal).start();
    auto device = context.value()->open(0x0483, 0xA575);
    return device.has_value() ? std::move(device.value()) : nullptr;
}

// What a get of `id` answered, cut to the count the pedal returned.
core::Expected<Bytes> get(HidDevice& device, std::uint8_t id, std::size_t buffer_length = 256) {
    Bytes buffer(buffer_length, 0);
    buffer[0] = id;
    auto count = device.get_feature_report(buffer);
    if (!count) return std::unexpected(count.error());
    buffer.resize(count.value());
    return buffer;
}

core::Expected<std::size_t> send(HidDevice& device, const Bytes& report) {
    return device.send_feature_report(report);
}

std::uint32_t le(const Bytes& bytes, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{bytes.at(at + i)} << (8 * i);
    return value;
}

void put(Bytes& bytes, std::size_t at, std::uint32_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

Bytes calibration_report(int slot, Triple offsets, Triple scales) {
    Bytes report(25, 0);
    report[0] = static_cast<std::uint8_t>(0x20 + slot);
    for (std::size_t c = 0; c < 3; ++c) {
        put(report, 1 + 4 * c, static_cast<std::uint32_t>(offsets[c]), 4);
        put(report, 13 + 4 * c, static_cast<std::uint32_t>(scales[c]), 4);
    }
    return report;
}

Bytes curves_report(int slot, const std::array<Curve, 3>& curves) {
    Bytes report(104, 0);
    report[0] = static_cast<std::uint8_t>(0x10 + slot);
    for (std::size_t curve = 0; curve < 3; ++curve)
        for (std::size_t i = 0; i < 17; ++i) put(report, 2 + 34 * curve + 2 * i, curves[curve][i], 2);
    return report;
}

Bytes table_report(std::uint8_t enabled, std::int32_t start, std::uint32_t step,
                   const std::vector<std::uint16_t>& points, std::uint32_t table_id = 0x00C0FFEE) {
    Bytes report(147, 0);
    report[0] = 0x06;
    report[1] = enabled;
    report[2] = static_cast<std::uint8_t>(points.size());
    put(report, 5, static_cast<std::uint32_t>(start), 4);
    put(report, 9, step, 4);
    put(report, 13, table_id, 4);
    for (std::size_t k = 0; k < points.size() && k < 65; ++k) put(report, 17 + 2 * k, points[k], 2);
    return report;
}

Bytes brake_zero_report(std::uint32_t zero) {
    Bytes report(5, 0x05);
    put(report, 1, zero, 4);
    return report;
}

Curve flat(std::uint16_t value) {
    Curve curve;
    curve.fill(value);
    return curve;
}

Curve linear() {
    Curve curve;
    for (std::uint32_t i = 0; i < 17; ++i) curve[i] = static_cast<std::uint16_t>((i * 65535 + 8) / 16);
    return curve;
}

// The axes of the next input report the pedal sends.
Axes read_axes(HidDevice& device) {
    std::array<std::uint8_t, 64> buffer{};
    auto count = device.read_input_report(buffer, 100);
    EXPECT_TRUE(count.has_value()) << count.error();
    EXPECT_GE(count.value(), 7u) << "no input report came";
    Bytes report(buffer.begin(), buffer.begin() + 7);
    return {static_cast<std::uint16_t>(le(report, 1, 2)), static_cast<std::uint16_t>(le(report, 3, 2)),
            static_cast<std::uint16_t>(le(report, 5, 2))};
}

std::shared_ptr<SimulatedPedal> pedal_with(std::string version) {
    SimulatedPedal::Model model;
    model.firmware_version = std::move(version);
    return std::make_shared<SimulatedPedal>(model);
}

struct Availability {
    const char* version;
    Bytes numbers;     // major, minor, patch as report 0x07 carries them
    bool brake;        // 0x05, 0x06
    bool info;         // 0x07
    bool diagnostics;  // 0x08, 0x0A
};

TEST(SimulatedPedal, AnswersTheReportsOfItsFirmwareVersionAndStallsTheRest) {
    const std::vector<Availability> versions = {
        {"1.0.0", {}, false, false, false},       {"0.9.0", {0, 9, 0}, false, true, false},
        {"1.1.0", {1, 1, 0}, true, true, false},  {"1.2.0", {1, 2, 0}, true, true, true},
        {"1.10.0", {1, 10, 0}, true, true, true},  // numbers, not text: 1.10 is after 1.2
    };
    struct Report {
        std::uint8_t id;
        std::size_t length;
        bool Availability::*present;
        Bytes valid_send;  // empty for a report that is only read
    };
    const std::vector<Report> reports = {
        {0x05, 5, &Availability::brake, brake_zero_report(1234)},
        {0x06, 147, &Availability::brake, table_report(0, 0, 0, {})},
        {0x07, 16, &Availability::info, {}},
        {0x08, 244, &Availability::diagnostics, {}},
        {0x0A, 10, &Availability::diagnostics, {0x0A, 1, 0, 4, 1, 0, 1, 1, 1, 0}},
    };
    for (const auto& availability : versions) {
        SCOPED_TRACE(availability.version);
        auto pedal = pedal_with(availability.version);
        auto device = open(pedal);
        for (const auto& report : reports) {
            SCOPED_TRACE(report.id);
            const bool present = availability.*report.present;
            auto answer = get(*device, report.id);
            EXPECT_EQ(pedal->current_report(report.id).has_value(), present);
            if (present) {
                ASSERT_TRUE(answer.has_value()) << answer.error();
                EXPECT_EQ(answer->size(), report.length);
                EXPECT_EQ(answer->at(0), report.id);
            } else {
                EXPECT_EQ(answer.error(), kGetStall);
            }
            if (report.valid_send.empty()) continue;
            auto sent = send(*device, report.valid_send);
            if (present)
                EXPECT_EQ(sent.value(), report.valid_send.size());
            else
                EXPECT_EQ(sent.error(), kSendStall);
        }
        // The information report names the version the firmware is, even one too old for the configurator.
        if (availability.info) {
            auto info = *pedal->current_report(0x07);
            EXPECT_EQ((Bytes{info[2], info[3], info[4]}), availability.numbers);
        }
    }
}

TEST(SimulatedPedal, AnswersEachReportInItsLayoutWithTheFactoryDefaults) {
    SimulatedPedal::Model model{"1.2.0", "1.3", "SIM-0042", 0x21, "b42"};
    auto pedal = std::make_shared<SimulatedPedal>(model);
    auto device = open(pedal);

    const std::vector<std::pair<std::uint8_t, std::size_t>> lengths = {
        {0x04, 13},  {0x05, 5},   {0x06, 147}, {0x07, 16}, {0x08, 244}, {0x0A, 10}, {0x10, 2},
        {0x11, 104}, {0x1A, 104}, {0x20, 2},   {0x21, 25}, {0x2A, 25},  {0x31, 17}, {0x3A, 17}};
    for (auto [id, length] : lengths) {
        auto answer = get(*device, id);
        ASSERT_TRUE(answer.has_value()) << int{id} << ": " << answer.error();
        EXPECT_EQ(answer->size(), length) << int{id};
        EXPECT_EQ(answer->at(0), id);
    }
    for (std::uint8_t missing : {0x03, 0x09, 0x1B, 0x2B, 0x30, 0x3B})
        EXPECT_EQ(get(*device, missing).error(), kGetStall) << int{missing};

    // The raw readings fill exactly the 10-byte request, three 24-bit counts.
    pedal->freeze_readings(0x123456, 0xABCDEF, 1);
    EXPECT_EQ(*get(*device, 0x02, 10), (Bytes{0x02, 0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 1, 0, 0}));

    EXPECT_EQ(*get(*device, 0x07), (Bytes{0x07, 2, 1, 2, 0, 1, 3, 0x21, 'b', '4', '2', 0, 0, 0, 0, 0}));
    EXPECT_EQ(*get(*device, 0x0A), (Bytes{0x0A, 1, 1, 4, 2, 0, 1, 1, 1, 0}));
    EXPECT_EQ(*get(*device, 0x10), (Bytes{0x10, 0}));
    EXPECT_EQ(*get(*device, 0x20), (Bytes{0x20, 1}));
    EXPECT_EQ(*get(*device, 0x05), (Bytes{0x05, 0, 0, 0, 0}));
    EXPECT_EQ(*get(*device, 0x06), table_report(0, 0, 0, {}, 0));
    Bytes no_name(17, 0);
    no_name[0] = 0x31;
    EXPECT_EQ(*get(*device, 0x31), no_name);
    EXPECT_EQ(*get(*device, 0x15), curves_report(5, {linear(), linear(), linear()}));

    auto diagnostics = *get(*device, 0x08);
    EXPECT_EQ(diagnostics[1], 4);
    EXPECT_EQ(diagnostics[240], 2) << "reading reference measured";

    // Each slot holds a usable calibration: the rest reading inside the converter's range, a positive span.
    for (std::uint8_t id = 0x21; id <= 0x2A; ++id) {
        auto calibration = *get(*device, id);
        for (std::size_t c = 0; c < 3; ++c) {
            auto offset = static_cast<std::int32_t>(le(calibration, 1 + 4 * c, 4));
            auto scale = static_cast<std::int32_t>(le(calibration, 13 + 4 * c, 4));
            EXPECT_GT(offset, 0);
            EXPECT_GT(scale, 0);
            EXPECT_LT(offset + scale, 1 << 24);
        }
    }

    // The unique id belongs to the pedal: the same serial gives the same id, another serial another.
    auto uid = *get(*device, 0x04);
    EXPECT_EQ(uid, *SimulatedPedal(model).current_report(0x04));
    model.serial_number = "SIM-0043";
    EXPECT_NE(uid, *SimulatedPedal(model).current_report(0x04));
}

struct OutputCase {
    const char* what;
    Triple offset_below_reading;  // calibration offset = reading - this
    Triple scale;
    std::uint8_t curve_slot;
    Axes expected;
};

TEST(SimulatedPedal, OutputsFollowTheActiveCalibrationAndCurveSlot) {
    auto pedal = std::make_shared<SimulatedPedal>();
    auto device = open(pedal);
    const Triple reading = {2'000'000, 9'000'000, 3'000'000};
    pedal->freeze_readings(reading[0], reading[1], reading[2]);

    // Half the factory calibration's travel on the built-in linear curve.
    auto factory = *get(*device, 0x21);
    std::array<std::uint32_t, 3> half{};
    for (std::size_t c = 0; c < 3; ++c) half[c] = le(factory, 1 + 4 * c, 4) + le(factory, 13 + 4 * c, 4) / 2;
    pedal->freeze_readings(half[0], half[1], half[2]);
    EXPECT_EQ(read_axes(*device), (Axes{32768, 32768, 32768}));
    pedal->freeze_readings(reading[0], reading[1], reading[2]);

    Curve bend = linear();
    bend[8] = 1000;
    bend[9] = 3000;
    ASSERT_TRUE(send(*device, curves_report(4, {flat(65535), flat(0), bend})).has_value());

    const std::vector<OutputCase> cases = {
        {"half travel, built-in linear curve",
         {1000, 1000, 1000},
         {2000, 2000, 2000},
         0,
         {32768, 32768, 32768}},
        {"below rest and past full travel are held at the ends",
         {-5, 10, 1000},
         {100, 5, 2000},
         0,
         {0, 65535, 32768}},
        {"each channel through its own curve of the slot",
         {1000, 1000, 1000},
         {2000, 2000, 2000},
         4,
         {65535, 0, 1000}},
        {"between two curve points", {1000, 1000, 1700}, {2000, 2000, 3200}, 4, {65535, 0, 2000}},
        {"back to the built-in curve", {1000, 1000, 1700}, {2000, 2000, 3200}, 0, {32768, 32768, 34816}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.what);
        Triple offsets;
        for (std::size_t c = 0; c < 3; ++c) offsets[c] = reading[c] - example.offset_below_reading[c];
        ASSERT_TRUE(send(*device, calibration_report(2, offsets, example.scale)).has_value());
        ASSERT_TRUE(send(*device, {0x20, 2}).has_value());
        ASSERT_TRUE(send(*device, {0x10, example.curve_slot}).has_value());
        EXPECT_EQ(read_axes(*device), example.expected);
    }

    // Only the active slots count: rewriting others, or choosing the factory calibration again, shows at
    // once.
    ASSERT_TRUE(send(*device, calibration_report(3, {0, 0, 0}, {1, 1, 1})).has_value());
    ASSERT_TRUE(send(*device, curves_report(5, {flat(7), flat(7), flat(7)})).has_value());
    EXPECT_EQ(read_axes(*device), (Axes{32768, 32768, 34816}));
    ASSERT_TRUE(send(*device, {0x20, 1}).has_value());
    pedal->freeze_readings(half[0], half[1], half[2]);
    EXPECT_EQ(read_axes(*device), (Axes{32768, 32768, 32768}));
}

TEST(SimulatedPedal, BrakeFollowsFootForceWhenTheTableIsOn) {
    auto pedal = std::make_shared<SimulatedPedal>();
    auto device = open(pedal);
    const std::int32_t zero = 100'000;
    ASSERT_TRUE(send(*device, brake_zero_report(zero)).has_value());
    // Points at zero + 1000 + k * 1000 hold 0, 1, 4 and 10 kgf; the brake's calibration spans the table
    // (clutch and throttle at half their travel).
    ASSERT_TRUE(send(*device, table_report(1, 1000, 1000, {0, 100, 400, 1000})).has_value());
    const auto calibrate_brake = [&](std::int32_t offset, std::int32_t scale) {
        ASSERT_TRUE(send(*device, calibration_report(2, {4'199'000, offset, 4'199'000}, {2000, scale, 2000}))
                        .has_value());
        ASSERT_TRUE(send(*device, {0x20, 2}).has_value());
    };
    calibrate_brake(zero + 1000, 3000);

    struct Case {
        const char* what;
        std::int32_t brake;
        std::uint16_t expected;
    };
    const std::vector<Case> cases = {
        {"halfway from 1 to 4 kgf: 2.5 of 10 kgf, rounded down", zero + 2500, 16383},
        {"on a point: 4 of 10 kgf", zero + 3000, 26214},
        {"the last point", zero + 4000, 65535},
        {"beyond the table", zero + 90'000, 65535},
        {"below the start point", zero + 500, 0},
        {"a saturated converter reads as released", 16'609'442, 0},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.what);
        pedal->freeze_readings(4'200'000, example.brake, 4'200'000);
        auto axes = read_axes(*device);
        EXPECT_EQ(axes[1], example.expected);
        EXPECT_EQ(axes[0], 32768) << "the clutch still follows its calibration";
    }

    // Between start and end points inside the table the input spans their forces: 1 … 4 kgf here.
    calibrate_brake(zero + 2000, 1000);
    pedal->freeze_readings(4'200'000, zero + 2500, 4'200'000);
    EXPECT_EQ(read_axes(*device)[1], 32767);
    // Where the table has no rise over the range the brake follows the sensor in a straight line.
    calibrate_brake(zero + 5000, 2000);
    pedal->freeze_readings(4'200'000, zero + 6000, 4'200'000);
    EXPECT_EQ(read_axes(*device)[1], 32767);

    // The brake's curve still shapes the force, and switching the table off returns it to its calibration.
    calibrate_brake(zero + 1000, 3000);
    pedal->freeze_readings(4'200'000, zero + 2500, 4'200'000);
    ASSERT_TRUE(send(*device, curves_report(1, {linear(), flat(4242), linear()})).has_value());
    ASSERT_TRUE(send(*device, {0x10, 1}).has_value());
    EXPECT_EQ(read_axes(*device)[1], 4242);
    ASSERT_TRUE(send(*device, {0x10, 0}).has_value());
    ASSERT_TRUE(send(*device, table_report(0, 1000, 1000, {0, 100, 400, 1000})).has_value());
    EXPECT_EQ(read_axes(*device)[1], 32768);
    // So does a table whose force falls somewhere, even switched on.
    ASSERT_TRUE(send(*device, table_report(1, 1000, 1000, {0, 400, 100, 1000})).has_value());
    EXPECT_EQ(read_axes(*device)[1], 32768);
}

TEST(SimulatedPedal, KeepsWhatItIsSentByteForByte) {
    auto pedal = std::make_shared<SimulatedPedal>();
    auto device = open(pedal);
    Curve rising;
    for (std::size_t i = 0; i < 17; ++i) rising[i] = static_cast<std::uint16_t>(i * i * 200 + 3);
    Bytes name = {0x33, 'R', 'e', 'n', 'n', ' ', 0xC3, 0xBC, 'b', 'e', 'r', 0, 0, 0, 0, 0, 0};
    std::vector<std::uint16_t> many_points(65);
    for (std::size_t k = 0; k < many_points.size(); ++k)
        many_points[k] = static_cast<std::uint16_t>(k * 1000);

    const std::vector<Bytes> reports = {
        calibration_report(7, {-120'000, 8'000'000, 16'777'215}, {1, 2'147'483'647, 6'000'000}),
        curves_report(10, {rising, flat(65535), linear()}),
        name,
        brake_zero_report(0xFFFFFF),
        table_report(1, -50'000, 16'777'215, many_points, 0xDEADBEEF),
        {0x0A, 1, 255, 4, 25, 0, 1, 16, 8, 0},
        {0x0A, 1, 2, 9, 0xFF, 0xFF, 0, 0, 0, 0},  // a built-in preset is kept whatever the other fields say
    };
    for (const auto& report : reports) {
        ASSERT_EQ(send(*device, report).value(), report.size()) << int{report[0]};
        EXPECT_EQ(*get(*device, report[0]), report) << int{report[0]};
    }
    EXPECT_EQ(pedal->taken_sends(), reports);

    // A table claiming more points than the report can carry is kept with the 65 it does carry.
    auto oversized = table_report(1, 0, 10, many_points);
    oversized[2] = 70;
    ASSERT_TRUE(send(*device, oversized).has_value());
    EXPECT_EQ(get(*device, 0x06)->at(2), 65);
}

TEST(SimulatedPedal, RefusesReportsOfTheWrongLengthOrWithValuesItCannotUse) {
    auto pedal = std::make_shared<SimulatedPedal>();
    auto device = open(pedal);
    auto short_calibration = calibration_report(1, {1, 2, 3}, {4, 5, 6});
    short_calibration.pop_back();
    auto short_curves = curves_report(2, {flat(1), flat(2), flat(3)});
    short_curves.pop_back();
    auto long_table = table_report(0, 0, 0, {});
    long_table.push_back(0);

    const std::vector<std::pair<const char*, Bytes>> refused = {
        {"curve slot 11", {0x10, 11}},
        {"active curve with a byte too many", {0x10, 1, 0}},
        {"calibration slot 0", {0x20, 0}},
        {"calibration slot 11", {0x20, 11}},
        {"a brake scale of 0", calibration_report(1, {1, 2, 3}, {4, 0, 6})},
        {"a negative throttle scale", calibration_report(1, {1, 2, 3}, {4, 5, -1})},
        {"24-byte calibration", short_calibration},
        {"103-byte curves", short_curves},
        {"16-byte name", Bytes(16, 0x31)},
        {"brake zero beyond 24 bits", brake_zero_report(1 << 24)},
        {"4-byte brake zero", {0x05, 1, 2, 3}},
        {"148-byte table", long_table},
        {"input response preset 3", {0x0A, 1, 3, 4, 2, 0, 1, 1, 1, 0}},
        {"custom filter past FS x order 100", {0x0A, 1, 255, 4, 26, 0, 1, 1, 1, 0}},
        {"custom filter below FS x order 4", {0x0A, 1, 255, 3, 1, 0, 1, 1, 1, 0}},
        {"custom sinc5", {0x0A, 1, 255, 5, 2, 0, 1, 1, 1, 0}},
        {"custom average of 0", {0x0A, 1, 255, 4, 2, 0, 1, 0, 1, 0}},
        {"custom average of 17", {0x0A, 1, 255, 4, 2, 0, 1, 1, 17, 0}},
        {"input response layout 0", {0x0A, 0, 1, 4, 2, 0, 1, 1, 1, 0}},
        {"raw readings are only read", Bytes(10, 0x02)},
        {"firmware information is only read", Bytes(16, 0x07)},
        {"no report 0x3B", Bytes(17, 0x3B)},
    };
    const std::vector<std::uint8_t> watched = {0x05, 0x06, 0x0A, 0x10, 0x11, 0x12, 0x20, 0x21, 0x31};
    std::vector<std::optional<Bytes>> before;
    for (auto id : watched) before.push_back(pedal->current_report(id));

    for (const auto& [what, report] : refused) EXPECT_EQ(send(*device, report).error(), kSendStall) << what;

    EXPECT_TRUE(pedal->taken_sends().empty());
    EXPECT_EQ(pedal->send_attempts(), refused.size());
    for (std::size_t i = 0; i < watched.size(); ++i)
        EXPECT_EQ(pedal->current_report(watched[i]), before[i]) << int{watched[i]};
}

TEST(SimulatedPedal, UnpluggingKillsOpenHandlesButKeepsWhatThePedalStored) {
    auto pedal = std::make_shared<SimulatedPedal>();
    auto old_handle = open(pedal);
    Bytes name = {0x32, 'W', 'e', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(send(*old_handle, name).has_value());
    ASSERT_TRUE(send(*old_handle, {0x10, 2}).has_value());

    pedal->unplug();
    EXPECT_EQ(open(pedal), nullptr);
    pedal->plug_in();
    auto new_handle = open(pedal);
    ASSERT_NE(new_handle, nullptr);

    std::array<std::uint8_t, 64> buffer{};
    EXPECT_EQ(get(*old_handle, 0x32).error(), "ioctl (GFEATURE): No such device");
    EXPECT_EQ(send(*old_handle, name).error(), "ioctl (SFEATURE): No such device");
    EXPECT_EQ(old_handle->read_input_report(buffer, 0).error(),
              "hid_read_timeout: unexpected poll error (device disconnected)");

    EXPECT_EQ(*get(*new_handle, 0x32), name);
    EXPECT_EQ(*get(*new_handle, 0x10), (Bytes{0x10, 2}));
    EXPECT_GT(new_handle->read_input_report(buffer, 100).value(), 0u);
}

TEST(SimulatedPedal, RestartsAfterAFirmwareUpdateRunningWhatWasInstalledWithItsProfilesKept) {
    auto pedal = pedal_with("1.3.2");
    {
        auto handle = open(pedal);
        ASSERT_TRUE(send(*handle, {0x32, 'W', 'e', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).has_value());
    }
    const auto version_of = [&pedal]() -> std::optional<Bytes> {
        auto handle = open(pedal);
        if (!handle) return std::nullopt;
        auto info = get(*handle, 0x07);
        return Bytes(info->begin() + 2, info->begin() + 16);
    };

    pedal->enter_update_mode();
    EXPECT_EQ(open(pedal), nullptr) << "gone as a HID device";
    EXPECT_TRUE(pedal->on_usb()) << "but waiting on USB in update mode";

    pedal->restart_after(std::chrono::milliseconds(40), SimulatedPedal::Installed{"1.4.0", "b7e01d40"});
    EXPECT_EQ(open(pedal), nullptr) << "restarting";
    EXPECT_FALSE(pedal->on_usb());
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    auto now = version_of();
    ASSERT_TRUE(now);
    EXPECT_EQ(*now, (Bytes{1, 4, 0, 1, 0, 0x10, 'b', '7', 'e', '0', '1', 'd', '4', '0'}));
    EXPECT_EQ(*get(*open(pedal), 0x32), (Bytes{0x32, 'W', 'e', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // A run that did not write leaves the firmware as it was.
    pedal->enter_update_mode();
    pedal->restart_after(std::chrono::milliseconds(0), std::nullopt);
    EXPECT_EQ(*version_of(), *now);
    EXPECT_EQ(pedal->bootloader_key_code(), 0x10);
}

TEST(SimulatedPedal, AnUpdateThatResetsProfilesResetsOnlyThoseAndOnlyWhenItInstalls) {
    auto pedal = pedal_with("1.3.2");
    const Bytes wet = {0x32, 'W', 'e', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes dry = {0x33, 'D', 'r', 'y', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes factory_calibration;
    {
        auto handle = open(pedal);
        factory_calibration = *get(*handle, 0x22);
        ASSERT_TRUE(send(*handle, wet).has_value());
        ASSERT_TRUE(send(*handle, dry).has_value());
        Bytes calibration = factory_calibration;
        calibration[1] ^= 0x40;
        ASSERT_TRUE(send(*handle, calibration).has_value());
    }
    pedal->reset_profiles_at_update({2});

    // A run that did not write keeps everything.
    pedal->enter_update_mode();
    pedal->restart_after(std::chrono::milliseconds(0), std::nullopt);
    EXPECT_EQ(*get(*open(pedal), 0x32), wet);

    pedal->enter_update_mode();
    pedal->restart_after(std::chrono::milliseconds(0), SimulatedPedal::Installed{"1.4.0", "b7e01d40"});
    auto handle = open(pedal);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(*get(*handle, 0x32), (Bytes{0x32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(*get(*handle, 0x22), factory_calibration);
    EXPECT_EQ(*get(*handle, 0x33), dry) << "profile 3 was not among the reset ones";

    // Replaying what the pedal took (the command line's memory of it) ends with the profile reset too.
    auto replayed = pedal_with("1.3.2");
    for (const auto& report : pedal->taken_sends())
        ASSERT_TRUE(replayed->receive_feature_report(replayed->connection_count(), report).has_value());
    auto replayed_handle = open(replayed);
    EXPECT_EQ(*get(*replayed_handle, 0x32), *get(*handle, 0x32));
    EXPECT_EQ(*get(*replayed_handle, 0x12), *get(*handle, 0x12));
    EXPECT_EQ(*get(*replayed_handle, 0x22), factory_calibration);
}

TEST(SimulatedPedal, DeliversQueuedInputReportsOldestFirst) {
    auto pedal = std::make_shared<SimulatedPedal>();
    pedal->set_automatic_input_reports(false);
    auto device = open(pedal);
    const std::vector<Bytes> queued = {
        {1, 0x10, 0, 0x20, 0, 0x30, 0}, {1, 0x11, 0, 0x21, 0, 0x31, 0, 0}, {1, 2, 3}};
    for (const auto& report : queued) pedal->queue_input_report(report);

    std::array<std::uint8_t, 64> buffer{};
    for (const auto& report : queued) {
        auto count = device->read_input_report(buffer, 0);
        ASSERT_EQ(count.value(), report.size());
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(report.size())), report);
    }
    EXPECT_EQ(device->read_input_report(buffer, 0).value(), 0u);
    EXPECT_EQ(device->read_input_report(buffer, 4).value(), 0u) << "the pedal sends nothing of its own";

    // With the pedal sending again, what was already queued still comes first.
    pedal->queue_input_report(queued[0]);
    pedal->freeze_readings(0, 0, 0);
    pedal->set_automatic_input_reports(true);
    EXPECT_EQ(device->read_input_report(buffer, 0).value(), queued[0].size());
    EXPECT_EQ(buffer[1], 0x10);
    EXPECT_EQ(read_axes(*device), (Axes{0, 0, 0}));
}

TEST(SimulatedPedal, SendsOneInputReportPerFrameSoTheNewestIsAlwaysFresh) {
    auto pedal = std::make_shared<SimulatedPedal>();
    auto device = open(pedal);
    pedal->freeze_readings(1'200'000 + 3'000'000, 8'400'000, 1'150'000 + 6'100'000);
    std::array<std::uint8_t, 64> buffer{};
    auto count = device->read_input_report(buffer, 100);
    ASSERT_GE(count.value(), 7u);
    EXPECT_EQ(buffer[0], 0x01);
    EXPECT_EQ((Bytes(buffer.begin(), buffer.begin() + 7)), (Bytes{0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF}));

    // Two reads without waiting in one frame: the second finds nothing. A pair may straddle a frame boundary,
    // so pairs are tried until one falls inside a frame.
    bool second_found_nothing = false;
    for (int pair = 0; pair < 50 && !second_found_nothing; ++pair) {
        ASSERT_TRUE(device->read_input_report(buffer, 100).value() > 0);
        second_found_nothing = device->read_input_report(buffer, 0).value() == 0;
    }
    EXPECT_TRUE(second_found_nothing);
    // A read that may wait gets the next frame's report.
    EXPECT_GE(device->read_input_report(buffer, 100).value(), 7u);
}

TEST(SimulatedPedal, TestControlsShapeTheAnswers) {
    auto pedal = pedal_with("1.0.0");
    auto device = open(pedal);

    // A forced answer stands in for a report the firmware lacks or holds.
    Bytes no_information(16, 0);
    no_information[0] = 0x07;
    pedal->set_feature_report(0x07, no_information);
    EXPECT_EQ(*get(*device, 0x07), no_information);
    EXPECT_EQ(pedal->current_report(0x07), no_information);

    pedal->answer_short_next_get(24);
    EXPECT_EQ(get(*device, 0x21)->size(), 24u);
    EXPECT_EQ(get(*device, 0x21)->size(), 25u);

    pedal->fail_gets_of(0x20, 2);
    EXPECT_EQ(get(*device, 0x10).value(), (Bytes{0x10, 0})) << "only gets of 0x20 fail";
    EXPECT_EQ(get(*device, 0x20).error(), kGetStall);
    EXPECT_EQ(get(*device, 0x20).error(), kGetStall);
    EXPECT_EQ(get(*device, 0x20).value(), (Bytes{0x20, 1}));

    pedal->refuse_next_sends(1);
    EXPECT_EQ(send(*device, {0x20, 3}).error(), kSendStall);
    EXPECT_EQ(send(*device, {0x20, 3}).value(), 2u);
    EXPECT_EQ(pedal->taken_sends(), (std::vector<Bytes>{{0x20, 3}}));
    EXPECT_EQ(pedal->send_attempts(), 2u);
}

TEST(SimulatedPedal, IgnoringTheActivePresetAcknowledgesTheChoiceButKeepsTheOldOne) {
    auto pedal = pedal_with("1.2.0");
    auto device = open(pedal);
    pedal->ignore_active_preset_writes(true);

    EXPECT_EQ(send(*device, {0x10, 3}).value(), 2u) << "the pedal acknowledges the write";
    EXPECT_EQ(get(*device, 0x10).value(), (Bytes{0x10, 0})) << "and stays on the linear curve";
    // Only that choice is lost: the active calibration and the stored slots still change.
    EXPECT_EQ(send(*device, {0x20, 3}).value(), 2u);
    EXPECT_EQ(get(*device, 0x20).value(), (Bytes{0x20, 3}));
    auto written = calibration_report(3, {1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(send(*device, written).value(), written.size());
    EXPECT_EQ(*get(*device, 0x23), written);

    pedal->ignore_active_preset_writes(false);
    EXPECT_EQ(send(*device, {0x10, 3}).value(), 2u);
    EXPECT_EQ(get(*device, 0x10).value(), (Bytes{0x10, 3}));
}

}  // namespace
}  // namespace vkt::pedal
