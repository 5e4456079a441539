#include "app/command_schema.h"

#include "app/app.h"
#include "app/options.h"

namespace vkt::core {

Json command_schema() {
    // The same composition as a run, so that no command can be registered past the schema. Making the App
    // opens no device, folder or connection.
    Options options;
    options.headless = true;
    options.simulated_pedal = kDefaultSimulatedFirmware;
    NoDesktop desktop;
    App app(options, desktop);
    return app.registry().schema();
}

}  // namespace vkt::core
