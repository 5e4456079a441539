// The pedal's report decoders over any answer a pedal could give (any bytes, any count up to the buffer, or
// a failed transfer), and the encoders' round trip: what an encoder accepts decodes to the same values.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>

#include "core/expected.h"
#include "core/utf8.h"
#include "fuzz/fuzz_support.h"
#include "pedal/protocol.h"

using namespace vkt;
using namespace vkt::pedal::protocol;

namespace {

// An answer as the HID layer hands it over: the whole feature buffer, the pedal's bytes at its start.
GetResult answer_from(FuzzedDataProvider& input) {
    // Half of the answers are failed transfers with random error text, so each decoder also meets
    // the error case.
    if (input.ConsumeBool()) return std::unexpected(input.ConsumeRandomLengthString(64));
    FeatureAnswer answer;
    // When the input runs out, ConsumeBytes returns fewer than count bytes. count can then be
    // larger than the number of bytes copied, and the rest keep the values FeatureAnswer starts
    // with.
    answer.count = input.ConsumeIntegralInRange<std::size_t>(0, answer.buffer_size);
    auto bytes = input.ConsumeBytes<std::uint8_t>(answer.count);
    std::copy(bytes.begin(), bytes.end(), answer.bytes.begin());
    return answer;
}

// The raw readings are asked for with a buffer of the 10 bytes they take (pedal/device.cpp).
FeatureAnswer raw_readings_answer(FeatureAnswer answer) {
    // The answer is cut to the request size: count is capped, and every byte past that size is
    // zeroed.
    answer.buffer_size = kRawReadingsRequestSize;
    answer.count = std::min(answer.count, answer.buffer_size);
    std::fill(answer.bytes.begin() + kRawReadingsRequestSize, answer.bytes.end(), 0);
    return answer;
}

// What the pedal sends back for a report the program wrote: the same bytes.
GetResult echo(const Bytes& report) {
    FeatureAnswer answer;
    // count is the report's own length, as if the pedal returned exactly what was written.
    std::copy(report.begin(), report.end(), answer.bytes.begin());
    answer.count = report.size();
    return answer;
}

void decode_any(FuzzedDataProvider& input) {
    GetResult answer = answer_from(input);
    // decode_raw_readings takes a FeatureAnswer, so it runs only on answers that arrived. Every
    // other decoder gets the GetResult, failures included.
    if (answer) (void)decode_raw_readings(raw_readings_answer(*answer));
    (void)decode_unique_id(answer);
    (void)decode_brake_zero(answer);
    (void)decode_brake_linearization(answer);
    // A signing key, when it is decoded, must not be empty.
    if (auto info = decode_firmware_info(answer); info && info->signing_key)
        FUZZ_CHECK(!info->signing_key->empty());
    (void)decode_reading_reference(answer);
    if (auto response = decode_input_response(answer)) (void)describe_input_response(*response);
    (void)decode_active_slot(answer);
    (void)decode_curves(answer);
    (void)decode_calibration(answer);
    (void)decode_preset_name(answer);
    // decode_axes reads a separate report of 0 to 64 bytes, not the feature answer.
    auto report = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 64));
    (void)decode_axes(report);
    (void)refused_by_pedal(input.ConsumeRandomLengthString(64));
}

std::vector<std::uint16_t> points(FuzzedDataProvider& input, std::size_t count) {
    std::vector<std::uint16_t> values(count);
    // Once the input runs out, FuzzedDataProvider returns 0 for each value.
    for (auto& value : values) value = input.ConsumeIntegral<std::uint16_t>();
    return values;
}

void round_trips(FuzzedDataProvider& input) {
    std::uint32_t zero = input.ConsumeIntegral<std::uint32_t>();
    // Only values the encoder accepts are checked. The decode of their echo has to succeed and
    // give the same number back.
    if (auto report = encode_brake_zero(zero)) FUZZ_CHECK(*decode_brake_zero(echo(*report)) == zero);

    BrakeLinearization table;
    table.enabled = input.ConsumeBool();
    table.start_counts = input.ConsumeIntegral<std::int32_t>();
    table.step_counts = input.ConsumeIntegral<std::uint32_t>();
    table.table_id = input.ConsumeIntegral<std::uint32_t>();
    // From 0 to 70 points, and sorted only some of the time, so the encoder meets lengths and
    // orders it may refuse.
    table.foot_centi = points(input, input.ConsumeIntegralInRange<std::size_t>(0, 70));
    if (input.ConsumeBool()) std::sort(table.foot_centi.begin(), table.foot_centi.end());
    if (auto report = encode_brake_linearization(table)) {
        auto back = decode_brake_linearization(echo(*report));
        FUZZ_CHECK(back && back->enabled == table.enabled && back->start_counts == table.start_counts &&
                   back->step_counts == table.step_counts && back->table_id == table.table_id &&
                   back->foot_centi == table.foot_centi);
    }

    InputResponse response{input.ConsumeIntegral<std::uint8_t>(),
                           input.ConsumeIntegral<std::uint8_t>(),
                           input.ConsumeIntegral<std::uint16_t>(),
                           {input.ConsumeIntegral<std::uint8_t>(), input.ConsumeIntegral<std::uint8_t>(),
                            input.ConsumeIntegral<std::uint8_t>()}};
    if (auto report = encode_input_response(response)) {
        auto back = decode_input_response(echo(*report));
        // The check covers all four fields the encoder was given.
        FUZZ_CHECK(back && back->preset == response.preset && back->filter_order == response.filter_order &&
                   back->filter_fs == response.filter_fs && back->average == response.average);
    }

    // A single slot from 0 to 3 serves the curves, the calibration, the preset name and the active
    // slot.
    std::uint8_t slot = input.ConsumeIntegralInRange<std::uint8_t>(0, 3);
    // report_id starts at 0, and the check expects kActiveCurve + slot after decoding, so the id
    // has to come from the slot passed to the encoder.
    CurveSet curves{0, points(input, kCurvePoints), points(input, kCurvePoints), points(input, kCurvePoints)};
    // The clutch curve is sometimes one point short, a length the encoder may refuse.
    if (input.ConsumeBool()) curves.clutch.pop_back();
    if (auto report = encode_curves(slot, curves)) {
        auto back = decode_curves(echo(*report));
        FUZZ_CHECK(back && back->report_id == kActiveCurve + slot &&
                   back->accelerator == curves.accelerator && back->brake == curves.brake &&
                   back->clutch == curves.clutch);
    }

    // As with the curves, the id starts at 0 and has to come back as kActiveCalibration + slot.
    CalibrationConfig config{0,
                             input.ConsumeIntegral<std::int32_t>(),
                             input.ConsumeIntegral<std::int32_t>(),
                             input.ConsumeIntegral<std::int32_t>(),
                             input.ConsumeIntegral<std::int32_t>(),
                             input.ConsumeIntegral<std::int32_t>(),
                             input.ConsumeIntegral<std::int32_t>()};
    if (auto report = encode_calibration(slot, config)) {
        auto back = decode_calibration(echo(*report));
        FUZZ_CHECK(back && back->report_id == kActiveCalibration + slot &&
                   back->ch1_offset == config.ch1_offset && back->ch2_offset == config.ch2_offset &&
                   back->ch3_offset == config.ch3_offset && back->ch1_scale == config.ch1_scale &&
                   back->ch2_scale == config.ch2_scale && back->ch3_scale == config.ch3_scale);
    }

    // A name (text, as the interface sends it) comes back cut to whole characters and without blanks at its
    // ends: writing and reading it again changes nothing more.
    std::string name = core::utf8_lossy(input.ConsumeRandomLengthString(40));
    // encode_preset_name always returns a report, so every name goes through. The decoded name has
    // to be at most 15 in size.
    auto back = decode_preset_name(echo(encode_preset_name(slot, name)));
    FUZZ_CHECK(back && back->size() <= 15);
    // Writing the decoded name a second time has to give it back unchanged.
    auto again = decode_preset_name(echo(encode_preset_name(slot, *back)));
    FUZZ_CHECK(again && *again == *back);

    // encode_active_slot always returns a report, so its decode is checked on every input.
    auto active = encode_active_slot(kActiveCurve, slot);
    FUZZ_CHECK(*decode_active_slot(echo(active)) == slot);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // A single Bool decides whether an input runs the decoders or the round trips, never both.
    if (input.ConsumeBool())
        decode_any(input);
    else
        round_trips(input);
    return 0;
}
