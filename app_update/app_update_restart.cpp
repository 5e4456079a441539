// Installing the ready package and restarting into it, never while a firmware update or a pedal command owns
// the pedal.
#include <fmt/format.h>

#include "app_update/app_update.h"
#include "app_update/app_update_events.h"
#include "app_update/app_update_files.h"
#include "app_update/app_update_state.h"
#include "core/expected.h"
#include "core/logger.h"

namespace vkt::app_update {
namespace {

constexpr const char* kFirmwareUpdateRunning = "A firmware update is running. Restart when it has finished.";

// Only Deb and Rpm get a command. For example, "v.deb" gives "sudo apt install ./v.deb", while
// AppImage and no kind give nothing.
std::optional<std::string> manual_install_command(PackageKind kind, const std::string& file) {
    if (kind == PackageKind::Deb) return fmt::format("sudo apt install ./{}", file);
    if (kind == PackageKind::Rpm) return fmt::format("sudo dnf install ./{}", file);
    return std::nullopt;
}

bool installs_by_hand(std::optional<PackageKind> kind) {
    return kind == PackageKind::AppImage || kind == PackageKind::Deb || kind == PackageKind::Rpm;
}

}  // namespace

core::CommandResult restart_to_update(UpdateContext& app) {
    auto& state = app.app_update;
    const auto& environment = state.environment();
    auto& connection = app.connection;
    if (connection.update_running()) return core::CommandResult::failure(kFirmwareUpdateRunning);
    auto pedal = connection.try_lock_for_restart();
    if (!pedal) {
        // Checked again because the lock can fail for a firmware update that began after the first
        // check; that case gets its own message rather than the busy one.
        if (connection.update_running()) return core::CommandResult::failure(kFirmwareUpdateRunning);
        return core::CommandResult::failure("The app is talking to the pedal. Try again in a moment.");
    }
    // Flashes stay refused from here until the restart has failed or the program has been replaced.
    struct FlashHoldOff {
        pedal::ConnectionState& connection;
        bool replaced = false;
        // Runs on every return below, including the early one when no package is ready, so only a
        // restart that succeeded keeps flashes refused.
        ~FlashHoldOff() {
            if (!replaced) connection.end_app_restart();
        }
    } hold_off{connection};
    // Taken out of the state so a second call finds nothing. Every later failure except the
    // hand-install one puts it back.
    auto package = state.take_package();
    if (!package) return core::CommandResult::failure("No update is ready");

    auto offer = state.status().offer;
    Pending pending{environment.running_version, package->version, offer ? offer->notes : "",
                    offer ? offer->notes_by_version : std::vector<VersionNotes>{}};
    // Written before installing so that the next start can tell which update was attempted. A
    // failed write is only logged, and the install goes ahead.
    if (auto written = write_pending(environment.data_folder, pending); !written)
        core::log::warn(kModule, "App update: couldn't note the update for the next start: {}",
                        written.error());
    (**pedal).reset();
    // Both are released before installing, so from here on only hold_off keeps flashes refused.
    pedal.reset();

    core::log::info(kModule, "App update: installing {}", package->version);
    // An environment without a kind function counts the same as no detected kind, which fails with
    // kNoPackageKind.
    auto kind = environment.kind ? environment.kind() : std::nullopt;
    auto installed =
        kind ? install_package(*package, environment.install_plan(*kind)) : std::unexpected(kNoPackageKind);
    if (installed) {
        auto restarted = environment.restart(*installed);
        if (restarted) {
            hold_off.replaced = true;
            return core::CommandResult::success();
        }
        // The new version is in place; the next start settles the pending file as installed. The package is
        // kept so that the status ("ready") stays true and a second restart can be tried.
        core::log::error(kModule, "App update: {} is installed but the app couldn't restart: {}",
                         package->version, restarted.error());
        state.keep_package(std::move(*package));
        return core::CommandResult::failure(
            "The update is installed. Close the app and open it again to use it.");
    }

    // Nothing was installed, so the record for the next start is withdrawn.
    remove_pending(environment.data_folder);
    core::log::error(kModule, "App update: the update didn't install: {}", installed.error());
    // For AppImage, Deb or Rpm with an offer, the status turns Manual and the package is dropped.
    // Other failures keep the package and leave the status as it was, so the restart can be tried
    // again.
    if (installs_by_hand(kind) && offer) {
        change_status(app,
                      Status::manual(*offer, installed.error(), manual_install_command(*kind, offer->file)));
        return core::CommandResult::failure(
            "The update wasn't installed. Install it from the downloads page.");
    }
    state.keep_package(std::move(*package));
    return core::CommandResult::failure(fmt::format("The update couldn't start: {}", installed.error()));
}

}  // namespace vkt::app_update
