// The program's composition, shared by both faces: the HID back end, the state objects, the command
// registry and the command host, and the setup steps that run once the window exists.
#pragma once

#include <memory>

#include "app/app_state.h"
#include "app/options.h"
#include "core/command_host.h"
#include "core/registry.h"
#include "services/desktop/desktop.h"

namespace vkt::core {

class App {
  public:
    // Creates the state objects and registers every command; nothing slow runs here (no HID enumeration),
    // so that the window can appear at once.
    App(const Options& options, Desktop& desktop);
    App(const Options& options, Desktop& desktop, std::shared_ptr<pedal::HidBackend> hid_backend);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const Options& options() const { return options_; }
    Registry& registry() { return registry_; }
    AppState& state() { return state_; }
    CommandHost& commands() { return commands_; }
    // The HID back end serves the built-in simulated pedal (demo mode).
    bool simulated() const { return options_.simulated_pedal.has_value(); }

    // The start-up steps that follow the window's creation, in their fixed order.
    void run_setup_steps();
    // The face's event loop has ended and the program is about to exit: network requests still in flight are
    // cut short, so that no background thread keeps the process waiting for a server.
    void begin_exit();

  private:
    Options options_;
    AppState state_;
    Registry registry_;
    CommandHost commands_;
};

std::shared_ptr<pedal::HidBackend> make_hid_backend(const Options& options);

}  // namespace vkt::core
