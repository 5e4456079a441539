// The application update manager: checks the update channels, chooses the offer, downloads and verifies the
// package in the background, installs it on restart and settles the outcome at the next start. Every status
// change is stored and then sent to the interface as "app-update://state" with the whole view.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app_update/app_update_state.h"
#include "core/command_result.h"
#include "core/events.h"
#include "core/json.h"
#include "firmware/rollout/release_channels.h"
#include "pedal/connection_state.h"
#include "services/net/server.h"

namespace vkt::app_update {

// What the update manager works with: its own state and the parts of the program it reads or tells (the
// windows, the server, the release channels, the pedal's connection that a restart must not cut into, and
// the usage statistics through `record_result`). The program makes one that lives as long as they do; the
// background check and the download hold on to it.
struct UpdateContext {
    AppUpdateState& app_update;
    core::EventHub& events;
    services::ServerState& server;
    firmware::ChannelsState& channels;
    pedal::ConnectionState& connection;
    // Records an update's outcome in the usage statistics; `result` is "installed", "downloadFailed",
    // "signatureRefused" or "cancelled".
    std::function<void(const std::string& from_version, const std::string& to_version,
                       const std::string& result)>
        record_result;
};

// The update view: `available`, `debug`, `kind`, `autoDownload`, `skipped`, `status`, `afterUpdate`.
Json update_view(UpdateContext& app);

// The update file address of a release channel ("stable", "staged" or "beta") on the server at
// `base_address`.
std::string channel_address(const std::string& base_address, const std::string& channel);

// A full check (waits for a check under way to end first).
void check_for_update(UpdateContext& app);

// Starts the download of the offered package. From the interface (`from_failed`: also after a failed one):
// fails with "No update to download" in any other state; a download already running is left alone.
core::CommandResult start_download(UpdateContext& app, bool from_failed);

// Stops a running download and offers the version again.
void cancel_download(UpdateContext& app);

// Installs the ready package and restarts into it; returns only when it could not.
core::CommandResult restart_to_update(UpdateContext& app);

core::CommandResult skip_version(UpdateContext& app, const std::optional<std::string>& version);
core::CommandResult set_auto_download(UpdateContext& app, bool on);
void after_update_shown(UpdateContext& app);

// The start-up step: settles pending-update.json and starts the background check.
void settle_pending_update(UpdateContext& app);

}  // namespace vkt::app_update
