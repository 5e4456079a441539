#include "app/app.h"

#include "app/all_commands.h"
#include "app_update/app_update.h"
#include "core/logger.h"
#include "pedal/hidapi_backend.h"
#include "pedal/simulated_pedal.h"
#include "pedal/simulated_pedal_commands.h"
#include "services/net/http_client.h"
#include "services/net/server.h"
#include "services/stats/stats_state.h"

namespace vkt::core {

std::shared_ptr<pedal::HidBackend> make_hid_backend(const Options& options) {
    if (options.simulated_pedal) {
        pedal::SimulatedPedal::Model model;
        model.firmware_version = *options.simulated_pedal;
        model.min_app_version = options.simulated_min_app;
        auto pedal = std::make_shared<pedal::SimulatedPedal>(model);
        for (SimulatedFault fault : options.simulated_faults) {
            switch (fault) {
                case SimulatedFault::IgnoreActivePreset:
                    pedal->ignore_active_preset_writes(true);
                    log::warn("hid_service",
                              "The simulated pedal keeps its active profile whatever it is told "
                              "(--simulated-fault=ignore-active-preset)");
                    break;
                case SimulatedFault::UpdateResetsProfiles:
                    pedal->reset_profiles_at_update({2, 3});
                    log::warn("hid_service",
                              "A firmware update of the simulated pedal resets profiles 2 and 3 "
                              "(--simulated-fault=update-resets-profiles)");
                    break;
            }
        }
        return std::make_shared<pedal::SimulatedBackend>(std::move(pedal));
    }
    return pedal::make_hidapi_backend();
}

App::App(const Options& options, Desktop& desktop) : App(options, desktop, make_hid_backend(options)) {}

App::App(const Options& options, Desktop& desktop, std::shared_ptr<pedal::HidBackend> hid_backend)
    : options_(options), state_(std::move(hid_backend), desktop), commands_(registry_) {
    register_all_commands(registry_, state_);
    if (simulated()) {
        log::info("hid_service", "The HID layer serves the simulated pedal (firmware {})",
                  *options_.simulated_pedal);
        // A demonstration and test aid beside the interface's commands, only for the simulated pedal.
        if (auto* backend = dynamic_cast<pedal::SimulatedBackend*>(&state_.connection.backend()))
            pedal::register_simulated_pedal_commands(registry_, backend->shared_pedal());
    }
}

App::~App() {
    // Background work ends first, while every state object it may touch still exists.
    if (state_.stats) state_.stats->stop_reporting();
    state_.app_update.stop();
}

void App::begin_exit() {
    services::http::stop_all_requests();
}

void App::run_setup_steps() {
    // 1. Fitting the window to the screen belongs to the window face, which does it before calling here.
    // 2. The server endpoint.
    services::trust_certificate_from_environment();
    state_.server.fill(services::configured_server());
    // 3. Usage statistics: loaded, and their hourly sender started (only with a server address).
    state_.stats = services::start_usage_statistics(state_.server);
    // 4. A pending application update is settled, and the background update check started.
    app_update::settle_pending_update(state_.update_context);
}

}  // namespace vkt::core
