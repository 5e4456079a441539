#include "core/window_face.h"

#include <iostream>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "core/app.h"
#include "core/app_identity.h"
#include "core/gtk_desktop.h"
#include "core/logger.h"
#include "core/webview_host.h"

namespace vkt::core {
namespace {

// TODO(window fitting): shrink the window to the monitor's work area and centre it. Until then it keeps its
// default size. Answers the reason when fitting failed.
std::optional<std::string> fit_window_to_screen(GtkWindow* /*window*/) {
    return std::nullopt;
}

void fit_window(GtkWindow* window) {
    // Fitting is a courtesy: a window that could not be fitted still opens.
    if (auto problem = fit_window_to_screen(window))
        log::warn("window_size", "Could not fit the window to the screen: {}", *problem);
}

// Declared after the App so that it runs before the App's destructor: command threads that wait for the
// main loop (a message box, the opener) are released before the App waits for those threads.
class ReleaseWaitersOnExit {
public:
    explicit ReleaseWaitersOnExit(GtkDesktop& desktop) : desktop_(desktop) {}
    ~ReleaseWaitersOnExit() { desktop_.shut_down(); }
    ReleaseWaitersOnExit(const ReleaseWaitersOnExit&) = delete;
    ReleaseWaitersOnExit& operator=(const ReleaseWaitersOnExit&) = delete;

private:
    GtkDesktop& desktop_;
};

}  // namespace

int run_window_face(const Options& options) {
    g_set_prgname("vkt-configurator");
    g_set_application_name(std::string(kProductName).c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = g_getenv("DISPLAY");
        std::cerr << "vkt-configurator: cannot open the display"
                  << (display ? std::string(" ") + display : "")
                  << "; is a graphical session running? (--headless needs none)\n";
        log::error("app", "The window could not be created: no display");
        return 1;
    }

    GtkDesktop desktop;
    App app(options, desktop);
    ReleaseWaitersOnExit release_waiters(desktop);
    WebViewHost host(app, desktop);

    // Under automation the window appears later, when the driver asks for it; it is fitted then.
    host.start(fit_window);
    app.run_setup_steps();
    gtk_main();
    log::info("app", "The window has closed");
    return 0;
}

}  // namespace vkt::core
