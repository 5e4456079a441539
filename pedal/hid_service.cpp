/*
 * Lists pedals, opens one into the shared ConnectionState, and runs pedal exchanges under its
 * lock. scan_for_devices starts the backend and summarises each interface of the pedal vendor
 * without touching the connection. connect_device refuses while a firmware update runs, drops any
 * open handle under the lock, then starts the backend and opens the device, so any failure leaves
 * the service unconnected. with_connected_pedal is the prologue that each pedal command's exchange
 * runs inside. Both registered commands do their blocking work on the worker pool.
 */
#include "pedal/hid_service.h"

#include "core/logger.h"
#include "core/run_on_worker.h"
#include "pedal/pedal_command.h"

namespace vkt::pedal {
namespace {

constexpr const char* kModule = "hid_service";

// A missing manufacturer or product becomes "Unknown", but a missing serial number becomes an
// empty string.
Json device_summary(const HidDeviceInfo& device) {
    return Json{{"vid", device.vendor_id},
                {"pid", device.product_id},
                {"manufacturer", device.manufacturer.value_or("Unknown")},
                {"product", device.product.value_or("Unknown")},
                {"serial_number", device.serial_number.value_or("")}};
}

}  // namespace

core::CommandResult scan_for_devices(HidBackend& backend) {
    auto context = backend.start();
    // A failed start fails with a prefixed text; no pedals found is still a success with an empty
    // array.
    if (!context) return core::CommandResult::failure("Failed to init HID: " + context.error());
    Json devices = Json::array();
    for (const auto& device : (*context)->enumerate(kPedalVendorId))
        devices.push_back(device_summary(device));
    return core::CommandResult::success(std::move(devices));
}

core::CommandResult connect_device(ConnectionState& connection, std::uint16_t vendor_id,
                                   std::uint16_t product_id) {
    // This first check fails at once, without waiting for the lock.
    if (connection.update_running()) return core::CommandResult::failure("A firmware update is running");
    // A lock that broke when a pedal exchange died is repaired here: the handle it guarded is closed below
    // and the interface reads the pedal's state afresh after connecting.
    auto device = connection.lock_to_reconnect();
    // A flash that began while this waited for the lock owns the pedal now: it must not be opened again.
    if (connection.update_running()) return core::CommandResult::failure("A firmware update is running");
    // From here on the service is not connected until the open succeeds, also if a pedal was connected.
    device->reset();
    core::log::info(kModule, "Initializing HID API to connect to VID: 0x{:04X}, PID: 0x{:04X}", vendor_id,
                    product_id);
    // Every connect starts the backend and opens through the context it returns.
    auto context = connection.backend().start();
    if (!context) {
        core::log::error(kModule, "HID init failed: {}", context.error());
        return core::CommandResult::failure("HID init failed: " + context.error());
    }
    auto opened = (*context)->open(vendor_id, product_id);
    if (!opened) {
        core::log::error(kModule, "Could not open USB device: {}", opened.error());
        return core::CommandResult::failure("Could not open device: " + opened.error());
    }
    *device = std::move(*opened);
    core::log::info(kModule, "Successfully locked and opened USB device.");
    return core::CommandResult::success("Connected successfully");
}

core::CommandResult with_connected_pedal(ConnectionState& connection, PrologueTexts texts,
                                         const std::function<core::CommandResult(HidDevice&)>& exchange) {
    // Only LiveValues picks the "mutex" and "Call connect_device first" texts; DeviceCommand gets
    // the shorter pair.
    bool live = texts == PrologueTexts::LiveValues;
    auto device = connection.lock();
    if (!device) return core::CommandResult::failure(live ? "Failed to lock mutex" : "Failed to lock device");
    // The first dereference reaches the held device pointer; an empty pointer means no pedal is
    // connected.
    if (!**device)
        return core::CommandResult::failure(live ? "Device not connected. Call connect_device first."
                                                 : "Device not connected");
    // The lock object lives until exchange returns, so the whole exchange, resends included, runs
    // under the lock.
    return exchange(***device);
}

void register_commands(core::Registry& registry, const PedalAccess& pedal) {
    using core::ArgType;
    registry.add(
        "scan_for_devices", {},
        [&connection = pedal.connection, &pool = pedal.blocking_pool](const Json&, core::CommandContext&) {
            return core::run_on_worker(pool,
                                       [&connection] { return scan_for_devices(connection.backend()); });
        });
    registry.add(
        "connect_device", {{"vid", ArgType::u16()}, {"pid", ArgType::u16()}},
        [&connection = pedal.connection, &pool = pedal.blocking_pool](const Json& args,
                                                                      core::CommandContext&) {
            // The ids are copied into the worker job by value, so the job does not refer to args.
            auto vendor_id = args.at("vid").get<std::uint16_t>();
            auto product_id = args.at("pid").get<std::uint16_t>();
            return core::run_on_worker(pool, [&connection, vendor_id, product_id] {
                return connect_device(connection, vendor_id, product_id);
            });
        },
        core::Lane::Pedal);
}

}  // namespace vkt::pedal
