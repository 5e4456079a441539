#include "core/app.h"

#include "core/commands.h"
#include "core/logger.h"
#include "pedal/hidapi_backend.h"
#include "pedal/simulated_pedal.h"
#include "services/server.h"

namespace vkt::core {

std::shared_ptr<pedal::HidBackend> make_hid_backend(const Options& options) {
    if (options.simulated_pedal) {
        pedal::SimulatedPedal::Model model;
        model.firmware_version = *options.simulated_pedal;
        model.min_app_version = options.simulated_min_app;
        return std::make_shared<pedal::SimulatedBackend>(std::make_shared<pedal::SimulatedPedal>(model));
    }
    return pedal::make_hidapi_backend();
}

App::App(const Options& options, Desktop& desktop) : App(options, desktop, make_hid_backend(options)) {}

App::App(const Options& options, Desktop& desktop, std::shared_ptr<pedal::HidBackend> hid_backend)
    : options_(options), state_(std::move(hid_backend), desktop), commands_(registry_, state_) {
    register_all_commands(registry_);
    if (simulated())
        log::info("hid_service", "The HID layer serves the simulated pedal (firmware {})", *options_.simulated_pedal);
}

void App::run_setup_steps() {
    // 1. Fitting the window to the screen belongs to the window face, which does it before calling here.
    // 2. The server endpoint.
    state_.server.fill(services::configured_server());
    // 3. Usage statistics: loaded and their hourly sender started once the statistics service exists.
    // 4. A pending application update is settled here once the update manager exists.
}

}  // namespace vkt::core
