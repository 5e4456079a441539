// The window face: the GTK window with the interface in a WebKitGTK web view. Runs the event loop until
// the window is closed; answers the process exit code.
#pragma once

#include "app/options.h"

namespace vkt::core {

int run_window_face(const Options& options);

}  // namespace vkt::core
