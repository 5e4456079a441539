// The report codecs: byte layouts, the checks they make and their exact texts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/expected.h"
#include "core/utf8.h"
#include "pedal/protocol.h"

namespace vkt::pedal::protocol {
namespace {

// Builds a successful feature answer by copying the bytes to the front of the answer's fixed
// buffer, with count set separately so a test can claim that fewer bytes arrived than the buffer
// holds. The bytes must fit that buffer, because std::copy does not check.
GetResult answer_of(Bytes bytes, std::size_t count) {
    FeatureAnswer answer;
    std::copy(bytes.begin(), bytes.end(), answer.bytes.begin());
    answer.count = count;
    return answer;
}
GetResult answer_of(Bytes bytes) {
    // The size is read before the move, because the order in which call arguments are evaluated is
    // unspecified and the moved-from vector could otherwise report its size after it was emptied.
    auto count = bytes.size();
    return answer_of(std::move(bytes), count);
}
// The default text has the shape of a library error; the tests below show whether each decoder
// wraps it, replaces it or passes it on unchanged.
GetResult failed_get(const char* text = "ioctl (GFEATURE): Broken pipe") {
    return std::unexpected(text);
}

// Returns a zero-filled buffer with the listed index/value pairs set, where a later pair
// overwrites an earlier one at the same index. Indices are not checked, so each must be below
// size.
Bytes with(std::size_t size, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
    Bytes out(size, 0);
    for (auto [at, value] : bytes) out[at] = value;
    return out;
}

TEST(RawReadings, AreLittleEndian24BitAndAShortAnswerIsNoReading) {
    FeatureAnswer answer;
    answer.buffer_size = kRawReadingsRequestSize;
    // Byte 0 is skipped; ch1, ch2 and ch3 take three bytes each in order, least significant first,
    // so 01 02 03 reads as 0x030201.
    Bytes bytes = {0x02, 0x01, 0x02, 0x03, 0xFF, 0xFF, 0xFF, 0x10, 0x00, 0x00};
    std::copy(bytes.begin(), bytes.end(), answer.bytes.begin());
    answer.count = bytes.size();
    auto raw = decode_raw_readings(answer);
    ASSERT_TRUE(raw.has_value()) << raw.error();
    EXPECT_EQ(raw->ch1, 0x030201u);
    // FF FF FF comes back as 16777215, the largest 24-bit value, so the reading is unsigned and
    // not sign-extended.
    EXPECT_EQ(raw->ch2, 16777215u);
    EXPECT_EQ(raw->ch3, 0x10u);
    // The buffer still holds all ten bytes, but a count of 8 cuts into ch3; the decoder trusts
    // count and not the buffer's contents.
    answer.count = 8;
    EXPECT_EQ(decode_raw_readings(answer).error(), "Incomplete read: 8 bytes");
}

TEST(Axes, NeedSevenBytes) {
    // Seven bytes are needed: one leading byte and three 16-bit little-endian axes. The eighth
    // byte, 0x99, is ignored.
    Bytes report = {0x01, 0x34, 0x12, 0xFF, 0xFF, 0x00, 0x80, 0x99};
    auto axes = decode_axes(report);
    ASSERT_TRUE(axes.has_value());
    EXPECT_EQ(axes->axis_1, 0x1234);
    EXPECT_EQ(axes->axis_2, 65535);
    EXPECT_EQ(axes->axis_3, 0x8000);
    EXPECT_EQ(decode_axes(std::span(report).first(6)).error(), "Report too short: 6 bytes");
}

TEST(UniqueId, IsTwelveUpperCaseHexPairs) {
    // Byte 0 is dropped, and the remaining 12 bytes print as upper-case hex pairs joined by
    // colons; leading zeros are kept, as in "00" and "03".
    Bytes bytes = {0x04, 0x00, 0x1A, 0xB2, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xFE, 0xFF};
    EXPECT_EQ(decode_unique_id(answer_of(bytes)).value(), "00:1A:B2:03:04:05:06:07:08:09:FE:FF");
    EXPECT_EQ(decode_unique_id(answer_of(bytes, 12)).error(), "Incomplete read: 12 bytes");
    EXPECT_EQ(decode_unique_id(failed_get("gone")).error(), "Failed to read UID feature report: gone");
}

TEST(Calibration, DecodesFromTwentyFiveBytesAndEncodesWithTheSlotsId) {
    // The fields in order are report_id, the ch1, ch2 and ch3 offsets, then the ch1, ch2 and ch3
    // scales. Seven fields fill 1 + 6 × 4 = 25 bytes.
    CalibrationConfig config{0x99, -5, 1'200'000, 16777215, 6'000'000, 1, 2'000'000};
    auto encoded = encode_calibration(3, config);
    ASSERT_TRUE(encoded.has_value());
    ASSERT_EQ(encoded->size(), 25u);
    // For slot 3, byte 0 is 0x23, whatever report_id the config carries.
    EXPECT_EQ((*encoded)[0], 0x23) << "the record's report_id is not used";
    // An offset of -5 is stored as a 32-bit little-endian two's-complement value.
    EXPECT_EQ((Bytes{(*encoded)[1], (*encoded)[2], (*encoded)[3], (*encoded)[4]}),
              (Bytes{0xFB, 0xFF, 0xFF, 0xFF}));

    // Decoding takes report_id from byte 0, so a round trip yields 0x23 and not the 0x99 that was
    // passed in.
    auto decoded = decode_calibration(answer_of(*encoded));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->report_id, 0x23);
    EXPECT_EQ(decoded->ch1_offset, -5);
    EXPECT_EQ(decoded->ch3_offset, 16777215);
    EXPECT_EQ(decoded->ch2_scale, 1);
    EXPECT_EQ(decoded->ch3_scale, 2'000'000);

    // This length message is worded differently from the "Incomplete read" used by the other
    // decoders.
    EXPECT_EQ(decode_calibration(answer_of(*encoded, 24)).error(), "Expected at least 25 bytes, got 24");
    EXPECT_EQ(decode_calibration(failed_get("x")).error(), "HID read error: x");
}

// The scales are checked in the order ch1, ch2, ch3, and only the first one that is not above 0 is
// reported. For {1, 0, -1} the error names ch2, even though ch3 also fails.
TEST(Calibration, RefusesTheFirstScaleThatIsNotAboveZeroInChannelOrder) {
    struct Case {
        std::int32_t scales[3];
        const char* error;
    } cases[] = {
        {{1, 0, -1}, "Calibration scale 0 for ch2 (brake) must be above 0"},
        {{-7, 0, 0}, "Calibration scale -7 for ch1 (clutch) must be above 0"},
        {{1, 1, -2147483648}, "Calibration scale -2147483648 for ch3 (throttle) must be above 0"},
    };
    for (const auto& example : cases) {
        // Offsets are zero here, so the only thing that can be refused is a scale.
        CalibrationConfig config{0, 0, 0, 0, example.scales[0], example.scales[1], example.scales[2]};
        EXPECT_EQ(encode_calibration(1, config).error(), example.error);
    }
}

TEST(Curves, KeepTheirOrderAndNeedSeventeenPointsEach) {
    CurveSet curves;
    // The three channels get distinct values, 0–16, 1000–1016 and 65535 down to 65519, so a swap
    // or a reversal of channel order would show in the decoded result.
    for (std::uint16_t i = 0; i < 17; ++i) {
        curves.accelerator.push_back(i);
        curves.brake.push_back(static_cast<std::uint16_t>(1000 + i));
        curves.clutch.push_back(static_cast<std::uint16_t>(65535 - i));
    }
    auto encoded = encode_curves(10, curves);
    ASSERT_TRUE(encoded.has_value());
    ASSERT_EQ(encoded->size(), 104u);
    // Slot 10 puts 0x1A in byte 0.
    EXPECT_EQ((*encoded)[0], 0x1A);
    EXPECT_EQ((*encoded)[1], 0);
    // Index 36 holds the low byte of the first brake point and index 70 a byte of the first clutch
    // point. This fixes where each channel's block begins in the 104-byte report.
    EXPECT_EQ((*encoded)[36], 1000 & 0xFF);
    EXPECT_EQ((*encoded)[70], 0xFF);

    auto decoded = decode_curves(answer_of(*encoded));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->report_id, 0x1A);
    EXPECT_EQ(decoded->accelerator, curves.accelerator);
    EXPECT_EQ(decoded->brake, curves.brake);
    EXPECT_EQ(decoded->clutch, curves.clutch);
    // One byte short of 104 is refused, although the buffer still holds the full encoding.
    EXPECT_EQ(decode_curves(answer_of(*encoded, 103)).error(), "Incomplete read: 103 bytes");
    EXPECT_EQ(decode_curves(failed_get("x")).error(), "Failed to read feature report: x");

    // Any channel that is not exactly 17 points long is refused before encoding. Here clutch has
    // 16 points while the other channels have 17.
    curves.clutch.pop_back();
    EXPECT_EQ(encode_curves(1, curves).error(),
              "Invalid curve length. All channels must have exactly 17 points");
}

TEST(PresetName, IsCutAtACharacterBoundaryAndTrimmedOnRead) {
    struct Case {
        std::string name;
        std::string stored;
    } cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNO"},
        {"ABCDEFGHIJKLMN\xC3\xA9", "ABCDEFGHIJKLMN"},        // é would straddle byte 15
        {"ABCDEFGHIJKLM\xC3\xA9", "ABCDEFGHIJKLM\xC3\xA9"},  // exactly 15 bytes
        {"\xF0\x9F\x8F\x81\xF0\x9F\x8F\x81\xF0\x9F\x8F\x81\xF0\x9F\x8F\x81",
         "\xF0\x9F\x8F\x81\xF0\x9F\x8F\x81\xF0\x9F\x8F\x81"},
        {"  Race  ", "  Race  "},  // not trimmed when sent
    };
    for (const auto& example : cases) {
        auto report = encode_preset_name(2, example.name);
        ASSERT_EQ(report.size(), 17u);
        EXPECT_EQ(report[0], 0x32);
        // Only the stored prefix is compared, so the padding between the name and byte 16 is not
        // checked here.
        EXPECT_EQ(std::string(report.begin() + 1, report.begin() + 1 + example.stored.size()),
                  example.stored);
        EXPECT_EQ(report[16], 0) << "a stored name always ends with a 0 byte";
    }
    // Decoding trims white space at both ends, while encoding, as the last case above shows, sends
    // the name as given.
    EXPECT_EQ(decode_preset_name(answer_of(encode_preset_name(1, "  Race  "))).value(), "Race");
    EXPECT_EQ(decode_preset_name(answer_of(encode_preset_name(1, "\xE3\x80\x80 \t"))).value(), "")
        << "Unicode white space (ideographic space) is trimmed too";
    // With a count of 2 the decoder still reads the 0xFF and the 'B' from the buffer, so the name
    // is not limited by count. The invalid byte becomes one replacement character.
    EXPECT_EQ(decode_preset_name(answer_of({0x31, 'A', 0xFF, 'B'}, 2)).value(),
              "A\xEF\xBF\xBD"
              "B");
    // Seventeen name bytes follow the id, and only bytes 1 to 16 are read, so 'Q' is dropped.
    Bytes full = {0x31, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q'};
    EXPECT_EQ(decode_preset_name(answer_of(full)).value(), "ABCDEFGHIJKLMNOP") << "at most 16 bytes";
    EXPECT_EQ(decode_preset_name(failed_get("x")).error(), "HID read error: x");
}

TEST(Utf8, ReplacesEachMaximalInvalidPart) {
    struct Case {
        Bytes bytes;
        std::string text;
    } cases[] = {
        {{'a', 0x80, 'b'},
         "a\xEF\xBF\xBD"
         "b"},
        {{0xE2, 0x82}, "\xEF\xBF\xBD"},  // a truncated sequence is one replacement
        {{0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogates are not UTF-8
        {{0xC0, 0xAF}, "\xEF\xBF\xBD\xEF\xBF\xBD"},                    // overlong
        {{0xF0, 0x9F, 0x8F, 0x81}, "\xF0\x9F\x8F\x81"},
    };
    for (const auto& example : cases) EXPECT_EQ(core::utf8_lossy(example.bytes), example.text);
}

TEST(FirmwareInfo, DecodesVersionBuildAndSigningKey) {
    // Byte 0 is the id 0x07 and byte 1 the layout (2). Bytes 2 to 4 are the major, minor and patch
    // numbers, giving 1.2.3. Byte 7 chooses the signing key, and bytes 8 to 15 hold the build id.
    auto report = with(16, {{0, 0x07}, {1, 2}, {2, 1}, {3, 2}, {4, 3}, {5, 1}, {6, 1}, {7, 0x1F}});
    std::string build = "ab\xFF";
    // The build id ends at the first 0 byte in its field, so it decodes as "ab" followed by one
    // replacement character for 0xFF.
    std::copy(build.begin(), build.end(), report.begin() + 8);
    auto info = decode_firmware_info(answer_of(report));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->major, 1);
    EXPECT_EQ(info->minor, 2);
    EXPECT_EQ(info->patch, 3);
    EXPECT_EQ(info->build_id, "ab\xEF\xBF\xBD");
    EXPECT_EQ(info->signing_key, "vkt-1");

    // Of the key bytes tested, 0x1F maps to "vkt-1", 0x2A to "vkt-2" and 0x0F to "dev"; 0x35 maps
    // to "unknown" rather than causing an error.
    report[7] = 0x35;
    EXPECT_EQ(decode_firmware_info(answer_of(report))->signing_key, "unknown");
    report[7] = 0x2A;
    EXPECT_EQ(decode_firmware_info(answer_of(report))->signing_key, "vkt-2");
    report[7] = 0x0F;
    EXPECT_EQ(decode_firmware_info(answer_of(report))->signing_key, "dev");
    // Layout 1 still decodes, but with no key at all, which is different from "unknown".
    report[1] = 1;
    EXPECT_EQ(decode_firmware_info(answer_of(report))->signing_key, std::nullopt)
        << "layout 1 carries no key";

    std::string full_build = "12345678";
    std::copy(full_build.begin(), full_build.end(), report.begin() + 8);
    // Eight characters fill the field with no 0 byte, so the field's end stops the read.
    EXPECT_EQ(decode_firmware_info(answer_of(report))->build_id, "12345678") << "ended by the field's end";

    const char* unsupported = "Firmware info not supported by this pedal's firmware";
    // A short answer, a failed get, layout 0 and a wrong id all return the same "not supported"
    // text, and the library's own error text is discarded.
    EXPECT_EQ(decode_firmware_info(answer_of(report, 15)).error(), unsupported);
    EXPECT_EQ(decode_firmware_info(failed_get()).error(), unsupported);
    report[1] = 0;
    EXPECT_EQ(decode_firmware_info(answer_of(report)).error(), unsupported);
    report[1] = 2;
    report[0] = 0x08;
    EXPECT_EQ(decode_firmware_info(answer_of(report)).error(), unsupported);
}

TEST(ReadingReference, IsPresentFromLayoutFourInAFullAnswer) {
    // The offsets are three little-endian int32 values at bytes 228, 232 and 236, and the state is
    // at byte 240. FF FF FF FF reads as -1, and 00 01 00 00 reads as 256.
    auto report = with(244, {{0, 0x08},
                             {1, 4},
                             {228, 0xFF},
                             {229, 0xFF},
                             {230, 0xFF},
                             {231, 0xFF},
                             {232, 7},
                             {236, 0x00},
                             {237, 0x01},
                             {240, 2}});
    auto reference = decode_reading_reference(answer_of(report));
    ASSERT_TRUE(reference.has_value());
    ASSERT_TRUE(reference->has_value());
    EXPECT_EQ((*reference)->offsets, (std::array<std::int32_t, 3>{-1, 7, 256}));
    EXPECT_EQ((*reference)->state, 2);

    // The result is an expected that holds an optional. A count of 243, or layout 3, succeeds with
    // an empty reference and does not fail.
    EXPECT_FALSE(decode_reading_reference(answer_of(report, 243))->has_value());
    report[1] = 3;
    EXPECT_FALSE(decode_reading_reference(answer_of(report))->has_value());
    const char* unsupported = "Input diagnostics not supported by this pedal's firmware";
    report[1] = 0;
    EXPECT_EQ(decode_reading_reference(answer_of(report)).error(), unsupported);
    report[1] = 4;
    // A count of 167 is refused outright, while a count of 243 only loses the reference.
    EXPECT_EQ(decode_reading_reference(answer_of(report, 167)).error(), unsupported);
    EXPECT_EQ(decode_reading_reference(failed_get()).error(), unsupported);
}

TEST(InputResponse, AcceptsBuiltInPresetsAsGivenAndChecksCustomOnes) {
    struct Case {
        InputResponse response;
        bool valid;
    } cases[] = {
        {{1, 0, 0, {0, 0, 0}}, true},      // a built-in preset with any other fields
        {{255, 4, 25, {1, 1, 1}}, true},   // product 100
        {{255, 4, 26, {1, 1, 1}}, false},  // product 104
        {{255, 4, 1, {1, 16, 8}}, true},   // product 4
        {{255, 3, 1, {1, 1, 1}}, false},   // product 3
        {{255, 5, 2, {1, 1, 1}}, false},   // order 5
        {{255, 4, 2, {1, 0, 8}}, false},   // an average of 0
        {{255, 4, 2, {1, 17, 8}}, false},  // an average above 16
        {{3, 4, 2, {1, 1, 1}}, false},     // neither built in nor custom
    };
    for (const auto& example : cases) {
        auto encoded = encode_input_response(example.response);
        // The message is built with describe_input_response, so the test can predict the exact
        // text of each refusal.
        EXPECT_EQ(encoded.has_value(), example.valid) << describe_input_response(example.response);
        if (!example.valid) {
            EXPECT_EQ(encoded.error(),
                      "Invalid input response: " + describe_input_response(example.response));
        }
    }
    EXPECT_EQ(describe_input_response({255, 4, 26, {1, 16, 8}}),
              "preset 255, sinc4 FS 26, average [1, 16, 8]");

    // A built-in preset is sent with its other fields as given, however odd.
    auto encoded = encode_input_response({1, 4, 0x0102, {1, 16, 8}});
    // The layout is id 0x0A, then 1 in byte 1, then preset, order, FS as two bytes with the low
    // byte first, the three averages, and a trailing 0.
    EXPECT_EQ(*encoded, (Bytes{0x0A, 1, 1, 4, 0x02, 0x01, 1, 16, 8, 0}));
    auto decoded = decode_input_response(answer_of(*encoded));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->filter_fs, 0x0102);
    EXPECT_EQ(decoded->average, (std::array<std::uint8_t, 3>{1, 16, 8}));
    const char* unsupported = "Input response not supported by this pedal's firmware";
    EXPECT_EQ(decode_input_response(answer_of(*encoded, 9)).error(), unsupported);
    auto no_layout = *encoded;
    // Setting byte 1 to 0 is refused in the same way as a short answer.
    no_layout[1] = 0;
    EXPECT_EQ(decode_input_response(answer_of(no_layout)).error(), unsupported);
}

TEST(BrakeZero, IsA24BitReadingInFiveBytes) {
    // Five bytes: the id, the 24-bit value stored low byte first, then 0. Any value of 2^24 or
    // more is refused.
    EXPECT_EQ(*encode_brake_zero(16777215), (Bytes{0x05, 0xFF, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(encode_brake_zero(16777216).error(), "Brake zero 16777216 is not a 24-bit ADC value");
    EXPECT_EQ(decode_brake_zero(answer_of({0x05, 0x01, 0x02, 0x03, 0x00})).value(), 0x030201u);
    const char* unsupported = "Brake zero not supported by this pedal's firmware";
    // A four-byte answer and a wrong id 0x06 are both reported as "not supported", just like a
    // failed get.
    EXPECT_EQ(decode_brake_zero(answer_of({0x05, 1, 2, 3})).error(), unsupported);
    EXPECT_EQ(decode_brake_zero(answer_of({0x06, 1, 2, 3, 4})).error(), unsupported);
    EXPECT_EQ(decode_brake_zero(failed_get()).error(), unsupported);
}

TEST(BrakeLinearization, ChecksTheTableOnlyWhenEnabled) {
    auto points = [](std::size_t count) {
        std::vector<std::uint16_t> foot(count);
        // Each point is k × 10, so every generated table is strictly increasing and only its
        // length varies.
        for (std::size_t k = 0; k < count; ++k) foot[k] = static_cast<std::uint16_t>(k * 10);
        return foot;
    };
    const char* invalid = "Invalid brake linearization: needs 2-65 non-decreasing points and a step";
    struct Case {
        BrakeLinearization table;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {{false, 0, 0, 0, points(1)}, nullptr},
        {{false, 0, 0, 0, {}}, nullptr},
        {{true, 0, 100, 0, points(1)}, invalid},
        {{true, 0, 100, 0, points(2)}, nullptr},
        {{true, 0, 100, 0, points(65)}, nullptr},
        {{true, 0, 100, 0, points(66)}, "At most 65 points, got 66"},
        {{false, 0, 0, 0, points(66)}, "At most 65 points, got 66"},
        {{true, 0, 0, 0, points(3)}, invalid},
        {{true, 0, 16777216, 0, points(3)}, invalid},
        {{true, -16777215, 16777215, 0, points(3)}, nullptr},
        {{true, -16777216, 1, 0, points(3)}, invalid},
        {{true, 0, 1, 0, {5, 4}}, invalid},
        {{true, 0, 1, 0, {5, 5}}, nullptr},
    };
    for (const auto& example : cases) {
        auto encoded = encode_brake_linearization(example.table);
        if (example.error) {
            EXPECT_EQ(encoded.error(), example.error);
        } else {
            EXPECT_TRUE(encoded.has_value()) << encoded.error();
        }
    }

    BrakeLinearization table{true, -300, 4000, 0xDEADBEEF, {0, 150, 150, 9000}};
    auto encoded = encode_brake_linearization(table);
    ASSERT_TRUE(encoded.has_value());
    ASSERT_EQ(encoded->size(), 147u);
    // The header is the id 0x06, the enabled flag, the point count (4), then two zero bytes.
    EXPECT_EQ((Bytes{(*encoded)[0], (*encoded)[1], (*encoded)[2], (*encoded)[3], (*encoded)[4]}),
              (Bytes{0x06, 1, 4, 0, 0}));
    auto decoded = decode_brake_linearization(answer_of(*encoded));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->enabled);
    EXPECT_EQ(decoded->start_counts, -300);
    EXPECT_EQ(decoded->step_counts, 4000u);
    EXPECT_EQ(decoded->table_id, 0xDEADBEEFu);
    EXPECT_EQ(decoded->foot_centi, table.foot_centi);

    auto oversized = *encoded;
    // A point count of 200 is clamped to 65 on decode instead of causing an error.
    oversized[2] = 200;
    EXPECT_EQ(decode_brake_linearization(answer_of(oversized))->foot_centi.size(), 65u);
    // Any nonzero flag byte, such as 7, decodes as enabled.
    oversized[1] = 7;
    EXPECT_TRUE(decode_brake_linearization(answer_of(oversized))->enabled) << "any value but 0 is on";
    // An answer one byte short of the full 147 is reported as "not supported".
    EXPECT_EQ(decode_brake_linearization(answer_of(*encoded, 146)).error(),
              "Brake linearization not supported by this pedal's firmware");
}

TEST(ActiveSlot, IsByteOneAndAFailedGetKeepsTheLibrarysText) {
    // The slot is byte 1, and byte 0 is not checked, so both 0x99 and 0x20 are accepted.
    EXPECT_EQ(decode_active_slot(answer_of({0x99, 4})).value(), 4) << "the id is not checked";
    EXPECT_EQ(decode_active_slot(answer_of({0x10, 0}, 1)).error(), "Incomplete read: 1 bytes");
    EXPECT_EQ(decode_active_slot(answer_of({0x20, 7})).value(), 7);
    // Unlike the other decoders, a failed get here returns the library's text unchanged.
    EXPECT_EQ(decode_active_slot(failed_get("ioctl (GFEATURE): Broken pipe")).error(),
              "ioctl (GFEATURE): Broken pipe");
    EXPECT_EQ(encode_active_slot(kActiveCurve, 0), (Bytes{0x10, 0}));
}

}  // namespace
}  // namespace vkt::pedal::protocol
