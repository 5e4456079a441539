// The HID connection service: lists the pedals, opens one on request, and runs every pedal command under
// the connection lock (the command prologue). It never connects by itself: the interface decides.
#pragma once

#include <cstdint>
#include <functional>

#include "core/command_result.h"
#include "core/registry.h"
#include "core/worker_pool.h"
#include "pedal/connection_state.h"

namespace vkt::pedal {

inline constexpr std::uint16_t kPedalVendorId = 0x0483;
inline constexpr std::uint16_t kPedalProductId = 0xA575;

// Every HID interface of vendor 0x0483 as DeviceSummary objects; takes no lock.
core::CommandResult scan_for_devices(HidBackend& backend);
core::CommandResult connect_device(ConnectionState& connection, std::uint16_t vendor_id,
                                   std::uint16_t product_id);

// Which texts the prologue fails with: `read_live_values` has its own pair.
enum class PrologueTexts { LiveValues, DeviceCommand };

// The command prologue: takes the connection lock for the whole of `exchange` and runs it with the open
// pedal, or fails with the prologue's texts.
core::CommandResult with_connected_pedal(ConnectionState& connection, PrologueTexts texts,
                                         const std::function<core::CommandResult(HidDevice&)>& exchange);

struct PedalAccess;

// `scan_for_devices` and `connect_device`.
void register_commands(core::Registry& registry, const PedalAccess& pedal);

}  // namespace vkt::pedal
