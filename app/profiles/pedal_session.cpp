/*
 * Drives the pedal through named registered commands and turns their results into Steps. A
 * PedalSession holds a CommandAccess, such as one built by registry_access, and every read and
 * write goes through call. Writes are followed by a short wait and a read back, and everything the
 * pedal did not keep is gathered into one message. The firmware report is fetched once per session
 * and cached, and the version checks derive from it. channel_receiver adapts a plain function to
 * the Outbound interface that receives commands' channel messages.
 */
#include "app/profiles/pedal_session.h"

#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "core/app_identity.h"
#include "core/channel.h"
#include "core/version.h"
#include "pedal/hid_service.h"

namespace vkt::profiles {
namespace {

// The pedal needs a moment to store what it was sent before a read shows it, as the interface waits too.
constexpr auto kStoreDelay = std::chrono::milliseconds(30);

// Channel messages of one call, handed to the caller's function in the order they were sent.
class CallOutbound : public core::Outbound {
  public:
    explicit CallOutbound(std::function<void(const Json&)> on_channel) : on_channel_(std::move(on_channel)) {}
    // The lock keeps the callback from running on two threads at once, so messages reach it one at
    // a time; the two ids are ignored. With an empty function, messages are dropped.
    void channel_message(std::int64_t, std::uint64_t, const Json& message) override {
        std::lock_guard lock(mutex_);
        if (on_channel_) on_channel_(message);
    }
    // Events are not used by a session and are discarded.
    void event(const std::string&, const Json&) override {}

  private:
    std::mutex mutex_;
    std::function<void(const Json&)> on_channel_;
};

std::string active_text(int slot) {
    // Slot 0 on the active curve is the linear curve, not a profile: active_text(0) is "the linear
    // curve", active_text(4) is "4".
    return slot == 0 ? "the linear curve" : fmt::format("{}", slot);
}

// Wraps a command's error text as a Failed problem, for a Step of any type.
template <typename T>
Step<T> failed(const core::CommandResult& result) {
    return std::unexpected(Problem{Failure::Failed, result.error_text()});
}

}  // namespace

std::shared_ptr<core::Outbound> channel_receiver(std::function<void(const Json&)> on_channel) {
    return std::make_shared<CallOutbound>(std::move(on_channel));
}

CommandAccess registry_access(const core::Registry& registry) {
    // Both functions capture the registry by reference, so it must outlive the returned access.
    // Each call gets a fresh CommandContext whose channel messages go to that call's on_channel.
    return {
        [&registry](const std::string& name, const Json& args, std::function<void(const Json&)> on_channel) {
            core::CommandContext context(channel_receiver(std::move(on_channel)));
            return registry.call(name, args, context);
        },
        [&registry](const std::string& name, const Json& args) { return registry.refusal(name, args); }};
}

core::CommandResult PedalSession::call(const std::string& name, Json args,
                                       std::function<void(const Json&)> on_channel) {
    return access_.call(name, std::move(args), std::move(on_channel));
}

std::optional<std::string> PedalSession::refusal(const std::string& name, const Json& args) const {
    return access_.refusal(name, args);
}

Step<bool> PedalSession::connect() {
    auto scan = call("scan_for_devices");
    if (!scan.ok())
        return std::unexpected(
            Problem{Failure::NoPedal, "The USB devices could not be listed: " + scan.error_text()});
    bool found = false;
    // A device counts only when both vendor id and product id match; an entry lacking either reads
    // as 0 and is skipped.
    for (const auto& device : scan.value())
        if (device.value("vid", 0) == pedal::kPedalVendorId &&
            device.value("pid", 0) == pedal::kPedalProductId)
            found = true;
    if (!found)
        return std::unexpected(
            Problem{Failure::NoPedal, "No VKT pedal is connected. Plug it in and try again."});
    auto connected =
        call("connect_device", {{"vid", pedal::kPedalVendorId}, {"pid", pedal::kPedalProductId}});
    // When opening fails, usb_access_status is asked for the commands that grant access, and they
    // are appended when it names them. A failure of that query leaves the first message as it is.
    if (!connected.ok()) {
        std::string message = "The pedal is on USB but could not be opened: " + connected.error_text();
        auto access = call("usb_access_status");
        if (access.ok() && access.value().contains("manualCommands"))
            message += "\nIf this user may not open it, install the USB access rule:\n" +
                       access.value()["manualCommands"].get<std::string>();
        return std::unexpected(Problem{Failure::NoPedal, message});
    }
    return true;
}

Step<bool> PedalSession::compatible() {
    std::string version = firmware_version();
    // Firmware older than 1.0.0 is refused before any app-version check.
    if (core::compare_versions(version, "1.0.0") < 0)
        return std::unexpected(Problem{
            Failure::Failed,
            fmt::format("This app and firmware {} don't work together: update the firmware.", version)});
    if (firmware_info_) {
        // The firmware states the oldest app it accepts as major and minor: 2 and 3 give "2.3",
        // which is compared with this build's kVersion. When either version fails to parse, no
        // refusal is made.
        std::string min_app = fmt::format("{}.{}", (*firmware_info_)["minAppMajor"].get<int>(),
                                          (*firmware_info_)["minAppMinor"].get<int>());
        auto needed = core::Version::parse_major_minor(min_app);
        auto own = core::Version::parse(core::kVersion);
        if (needed && own && *own < *needed)
            return std::unexpected(Problem{
                Failure::Failed,
                fmt::format(
                    "This app and firmware {} don't work together: update the app (the firmware needs "
                    "configurator {} or newer).",
                    version, min_app)});
    }
    return true;
}

Step<ProfileData> PedalSession::read_profile(int slot) {
    // Calibration and curves come from two commands; profile_from_records joins them and rejects
    // incomplete records.
    auto calibration = call("read_calibration", {{"slot", slot}});
    if (!calibration.ok()) return failed<ProfileData>(calibration);
    auto curves = call("read_curve", {{"slot", slot}});
    if (!curves.ok()) return failed<ProfileData>(curves);
    auto profile = profile_from_records(calibration.value(), curves.value());
    if (!profile)
        return std::unexpected(
            Problem{Failure::Failed, fmt::format("Profile {}: {}", slot, profile.error())});
    return *profile;
}

Step<std::string> PedalSession::read_name(int slot) {
    auto name = call("read_preset_name", {{"slotId", slot}});
    if (!name.ok()) return failed<std::string>(name);
    return name.value().get<std::string>();
}

Step<int> PedalSession::active_profile() {
    auto active = call("read_active_calibration");
    if (!active.ok()) return failed<int>(active);
    return active.value().get<int>();
}

std::optional<std::string> PedalSession::pedal_uid() {
    auto uid = call("read_device_uid");
    // A failed call or a non-string uid gives nothing; normalize_pedal_id also gives nothing when
    // the text has no hex digit.
    if (!uid.ok() || !uid.value().is_string()) return std::nullopt;
    return normalize_pedal_id(uid.value().get<std::string>());
}

std::string PedalSession::firmware_version() {
    // The report is requested once. firmware_read_ is set even when the call fails or answers with
    // a non-object, so later calls do not retry and keep reporting "1.0.0".
    if (!firmware_read_) {
        auto info = call("read_firmware_info");
        if (info.ok() && info.value().is_object()) firmware_info_ = info.value();
        firmware_read_ = true;
    }
    // A pedal without a version report runs the first firmware.
    if (!firmware_info_) return "1.0.0";
    return fmt::format("{}.{}.{}", (*firmware_info_)["major"].get<int>(),
                       (*firmware_info_)["minor"].get<int>(), (*firmware_info_)["patch"].get<int>());
}

bool PedalSession::has_feature_since(const std::string& version) {
    // Example: firmware 1.1.3 has features since "1.1.0" but not since "1.2.0".
    return core::compare_versions(firmware_version(), version) >= 0;
}

Step<bool> PedalSession::write_profile(int slot, const ProfileData& profile, bool make_active) {
    // Calibration is written before curves, with the slot added to the curve arguments.
    // Activation, when asked, sets both the active calibration and the active preset.
    Json curve_args = curve_set_args(profile);
    curve_args["slot"] = slot;
    auto written = call("write_calibration", {{"slot", slot}, {"config", calibration_config(profile)}});
    if (!written.ok()) return failed<bool>(written);
    written = call("write_curve", curve_args);
    if (!written.ok()) return failed<bool>(written);
    if (make_active) {
        written = call("set_active_calibration", {{"slotId", slot}});
        if (!written.ok()) return failed<bool>(written);
        written = call("set_active_preset", {{"slotId", slot}});
        if (!written.ok()) return failed<bool>(written);
    }
    // Without this wait, the read back could still see the old values.
    std::this_thread::sleep_for(kStoreDelay);
    auto read = read_profile(slot);
    if (!read) return std::unexpected(read.error());
    // Every mismatch is collected so that one message names all of them, e.g. "The pedal didn't
    // keep the calibration, the curves for profile 4."
    std::vector<std::string> lost;
    if (read->calibration != profile.calibration) lost.push_back("the calibration");
    if (read->curves != profile.curves) lost.push_back("the curves");
    if (make_active) {
        auto active = call("read_active_calibration");
        if (!active.ok()) return failed<bool>(active);
        auto curve = call("read_active_curve");
        if (!curve.ok()) return failed<bool>(curve);
        if (active.value().get<int>() != slot)
            lost.push_back(fmt::format("the active profile (it is on {})", active.value().get<int>()));
        // The active curve is checked on its own, since it can be on another slot or on 0 while
        // the active calibration is right.
        if (curve.value().get<int>() != slot)
            lost.push_back(
                fmt::format("the active curve (it is on {})", active_text(curve.value().get<int>())));
    }
    if (!lost.empty())
        return std::unexpected(
            Problem{Failure::Failed,
                    fmt::format("The pedal didn't keep {} for profile {}.", fmt::join(lost, ", "), slot)});
    return true;
}

// The same two commands, wait and checks as the activation inside write_profile, without writing a
// profile.
Step<bool> PedalSession::activate(int slot) {
    auto written = call("set_active_calibration", {{"slotId", slot}});
    if (!written.ok()) return failed<bool>(written);
    written = call("set_active_preset", {{"slotId", slot}});
    if (!written.ok()) return failed<bool>(written);
    std::this_thread::sleep_for(kStoreDelay);
    auto active = call("read_active_calibration");
    if (!active.ok()) return failed<bool>(active);
    auto curve = call("read_active_curve");
    if (!curve.ok()) return failed<bool>(curve);
    std::vector<std::string> lost;
    if (active.value().get<int>() != slot)
        lost.push_back(fmt::format("the active profile (it is on {})", active.value().get<int>()));
    if (curve.value().get<int>() != slot)
        lost.push_back(fmt::format("the active curve (it is on {})", active_text(curve.value().get<int>())));
    if (!lost.empty())
        return std::unexpected(
            Problem{Failure::Failed,
                    fmt::format("The pedal didn't keep {} for profile {}.", fmt::join(lost, ", "), slot)});
    return true;
}

Step<bool> PedalSession::write_name(int slot, const std::string& name) {
    auto written = call("write_preset_name", {{"slotId", slot}, {"name", name}});
    if (!written.ok()) return failed<bool>(written);
    // The name is read back at once, with no store delay, unlike profile writes.
    auto kept = read_name(slot);
    if (!kept) return std::unexpected(kept.error());
    // When the pedal stores something else, e.g. a shortened name, the message shows what it kept
    // first, then what was sent.
    if (*kept != name)
        return std::unexpected(Problem{
            Failure::Failed,
            fmt::format("The pedal kept \"{}\" as profile {}'s name, not \"{}\".", *kept, slot, name)});
    return true;
}

}  // namespace vkt::profiles
