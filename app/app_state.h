// The shared state objects: created once at start-up, owned by the core and handed to every command for
// the life of the process. Commands reach shared data only through them.
#pragma once

#include <memory>

#include "app_update/app_update.h"
#include "app_update/app_update_state.h"
#include "core/events.h"
#include "core/worker_pool.h"
#include "firmware/firmware_state.h"
#include "firmware/rollout/release_channels.h"
#include "pedal/connection_state.h"
#include "services/desktop/desktop.h"
#include "services/net/server.h"
#include "services/stats/stats_state.h"
#include "services/stats/usage_stats_hooks.h"

namespace vkt::core {

using FirmwareState = firmware::FirmwareState;
using ChannelsState = firmware::ChannelsState;
using AppUpdateState = app_update::AppUpdateState;
using StatsState = services::StatsState;

struct AppState {
    AppState(std::shared_ptr<pedal::HidBackend> hid_backend, Desktop& desktop_face)
        : connection(std::move(hid_backend)), desktop(desktop_face) {}

    pedal::ConnectionState connection;
    FirmwareState firmware;
    services::ServerState server;
    ChannelsState channels;
    AppUpdateState app_update;
    std::unique_ptr<StatsState> stats;  // created during setup; none in a run without a server address

    EventHub events;
    Desktop& desktop;
    // The pool reserved for blocking work: every pedal exchange, USB listing, pkexec.
    WorkerPool blocking_pool{"vkt-blocking"};

    // The update manager's share of the above, for its commands, its background check and its download.
    app_update::UpdateContext update_context{
        app_update,
        events,
        server,
        channels,
        connection,
        [this](const std::string& from_version, const std::string& to_version, const std::string& result) {
            services::record_app_update_result(stats.get(), from_version, to_version, result);
        }};
};

}  // namespace vkt::core
