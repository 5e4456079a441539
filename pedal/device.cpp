/*
 * Implements the transfers every pedal command uses: a feature get into a fixed buffer, a send
 * that is tried up to four times with growing waits, and a drain of the input report queue. Resend
 * waits go through the caller's Sleeper, so tests can pass time without sleeping.
 */
#include "pedal/device.h"

#include <thread>

#include <fmt/format.h>

#include "core/expected.h"
#include "core/logger.h"

namespace vkt::pedal {
namespace {

// Three waits give at most four attempts: a first try plus one after each wait, 1750 ms of waiting
// in all.
constexpr std::chrono::milliseconds kResendWaits[] = {
    std::chrono::milliseconds(250), std::chrono::milliseconds(500), std::chrono::milliseconds(1000)};
constexpr int kLastChanceTimeoutMs = 4;

core::Expected<std::size_t> send_once(HidDevice& device, std::span<const std::uint8_t> report) {
    auto sent = device.send_feature_report(report);
    // A partial send counts as failed, so the report is later sent again whole: 7 of 64 bytes
    // taken gives "only 7 of 64 bytes were taken". A device error passes through unchanged.
    if (sent && sent.value() < report.size())
        return std::unexpected(fmt::format("only {} of {} bytes were taken", sent.value(), report.size()));
    return sent;
}

}  // namespace

Sleeper real_sleeper() {
    return [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); };
}

protocol::GetResult get_feature(HidDevice& device, std::uint8_t report_id) {
    protocol::FeatureAnswer answer;
    // Only the raw readings report is asked with its smaller request size; every other id keeps
    // the answer's default buffer size.
    if (report_id == protocol::kRawReadings) answer.buffer_size = protocol::kRawReadingsRequestSize;
    answer.bytes[0] = report_id;
    auto got = device.get_feature_report({answer.bytes.data(), answer.buffer_size});
    if (!got) return std::unexpected(got.error());
    answer.count = got.value();
    return answer;
}

core::Expected<std::size_t> send_report_with_retry(HidDevice& device, std::span<const std::uint8_t> report,
                                                   const Sleeper& sleep) {
    auto result = send_once(device, report);
    for (auto wait : kResendWaits) {
        // Checked before each wait, so a first-try success never sleeps; the result after the last
        // wait is returned as it is, success or not.
        if (result) break;
        core::log::warn("device", "Report 0x{:02X} not taken ({}), sending it again in {} ms",
                        report.empty() ? 0 : report[0], result.error(), wait.count());
        sleep(wait);
        result = send_once(device, report);
    }
    return result;
}

core::Expected<InputReport> drain_input_reports(HidDevice& device) {
    InputReport newest, next;
    // Everything queued since the last poll is read at once and only the newest kept, so that a slow
    // poller never sees stale values; a failure here just ends the drain.
    for (;;) {
        auto got = device.read_input_report(next.bytes, 0);
        if (!got || got.value() == 0) break;
        next.count = got.value();
        // The swap keeps the latest report in newest and hands the older buffer back for the next
        // read.
        std::swap(newest, next);
    }
    if (newest.count > 0) return newest;
    // Reached only when the queue was empty: one more read that waits up to 4 ms.
    auto got = device.read_input_report(newest.bytes, kLastChanceTimeoutMs);
    if (!got || got.value() == 0) return std::unexpected("No data received");
    newest.count = got.value();
    return newest;
}

}  // namespace vkt::pedal
