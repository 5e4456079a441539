// The application update manager: checks the update channels, chooses the offer, downloads and verifies the
// package in the background, installs it on restart and settles the outcome at the next start. Every status
// change is stored and then sent to the interface as "app-update://state" with the whole view.
#pragma once

#include <optional>
#include <string>

#include "core/command_result.h"
#include "core/json.h"

namespace vkt::core {
struct AppState;
}

namespace vkt::app_update {

// The update view: `available`, `debug`, `kind`, `autoDownload`, `skipped`, `status`, `afterUpdate`.
Json update_view(core::AppState& app);

// The update file address of a release channel ("stable", "staged" or "beta") on the server at
// `base_address`.
std::string channel_address(const std::string& base_address, const std::string& channel);

// A full check (waits for a check under way to end first).
void check_for_update(core::AppState& app);

// Starts the download of the offered package. From the interface (`from_failed`: also after a failed one):
// fails with "No update to download" in any other state; a download already running is left alone.
core::CommandResult start_download(core::AppState& app, bool from_failed);

// Stops a running download and offers the version again.
void cancel_download(core::AppState& app);

// Installs the ready package and restarts into it; returns only when it could not.
core::CommandResult restart_to_update(core::AppState& app);

core::CommandResult skip_version(core::AppState& app, const std::optional<std::string>& version);
core::CommandResult set_auto_download(core::AppState& app, bool on);
void after_update_shown(core::AppState& app);

// The start-up step: settles pending-update.json and starts the background check.
void settle_pending_update(core::AppState& app);

}  // namespace vkt::app_update
