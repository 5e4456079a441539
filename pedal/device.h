// The three transfer primitives every pedal command shares. The caller holds the connection lock for the
// whole exchange, resends included.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>

#include "core/expected.h"
#include "pedal/hid_backend.h"
#include "pedal/protocol.h"

namespace vkt::pedal {

// How the resend waits pass: a real sleep in the program, an injected clock in tests.
using Sleeper = std::function<void(std::chrono::milliseconds)>;
Sleeper real_sleeper();

// Gets a feature report into a zeroed 256-byte buffer (10 bytes for the raw readings).
protocol::GetResult get_feature(HidDevice& device, std::uint8_t report_id);

// Sends exactly these bytes; a refused or short send is sent again after 250, 500 and 1000 ms, each wait
// announced by a warning. The result is that of the last attempt.
core::Expected<std::size_t> send_report_with_retry(HidDevice& device, std::span<const std::uint8_t> report,
                                                   const Sleeper& sleep);

struct InputReport {
    std::array<std::uint8_t, protocol::kInputReportBufferSize> bytes{};
    std::size_t count = 0;
    std::span<const std::uint8_t> data() const { return {bytes.data(), count}; }
};
// The newest queued input report, or one that arrives within 4 ms; else "No data received".
core::Expected<InputReport> drain_input_reports(HidDevice& device);

}  // namespace vkt::pedal
