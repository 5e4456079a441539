#include "app/window/window_face.h"

#include <algorithm>
#include <iostream>
#include <string>

#include <gtk/gtk.h>

#include "app/app.h"
#include "app/window/gtk_desktop.h"
#include "app/window/webview_host.h"
#include "core/app_identity.h"
#include "core/expected.h"
#include "core/logger.h"
#include "services/desktop/painting.h"
#include "services/desktop/window_size.h"

namespace vkt::core {
namespace {

// Shrinks the window to its monitor's work area and centres it there; a window that fits is left alone.
// The rule works in physical pixels, GTK in logical ones (physical / scale). Without a monitor there is
// nothing to fit to, which is no failure. Answers the reason when fitting failed.
core::Expected<void> fit_window_to_screen(GtkWindow* window) {
    if (!window) return {};
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkMonitor* monitor = surface ? gdk_display_get_monitor_at_window(display, surface) : nullptr;
    if (!monitor) return {};
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    if (area.width <= 0 || area.height <= 0) return {};
    int scale = std::max(gdk_monitor_get_scale_factor(monitor), 1);

    int inner_width = 0, inner_height = 0;
    gtk_window_get_size(window, &inner_width, &inner_height);
    if (inner_width <= 0 || inner_height <= 0) return std::unexpected("the window has no size yet");
    GdkRectangle frame{};
    gdk_window_get_frame_extents(surface, &frame);
    auto physical = [scale](int width, int height) {
        return services::PixelSize{width * scale, height * scale};
    };
    auto fitted =
        services::fitted_inner_size(physical(area.width, area.height), physical(inner_width, inner_height),
                                    physical(frame.width, frame.height));
    if (!fitted) return {};

    // Rounded up, so that a size of 1 physical pixel does not become 0 logical ones.
    int width = (fitted->width + scale - 1) / scale;
    int height = (fitted->height + scale - 1) / scale;
    gtk_window_resize(window, width, height);
    // gtk_window_move places the frame's corner, so the frame counts when centring.
    int outer_width = width + std::max(frame.width - inner_width, 0);
    int outer_height = height + std::max(frame.height - inner_height, 0);
    gtk_window_move(window, area.x + std::max((area.width - outer_width) / 2, 0),
                    area.y + std::max((area.height - outer_height) / 2, 0));
    return {};
}

void fit_window(GtkWindow* window) {
    // Fitting is a courtesy: a window that could not be fitted still opens.
    if (auto fitted = fit_window_to_screen(window); !fitted) services::log_fit_failure(fitted.error());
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
    // The icon the package installs under hicolor, by the name the desktop entry gives, so that the window
    // and the menu entry show the same one.
    gtk_window_set_default_icon_name(std::string(kApplicationId).c_str());
    // Decided before GTK and WebKit start, which read it, and before the App's threads exist.
    if (services::draws_without_compositing("/dev/dri", [](const char* name) { return g_getenv(name); })) {
        g_setenv(services::kNoCompositingVariable, "1", FALSE);
        log::info("app", "No GPU render node: the window draws without compositing");
    }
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
    app.begin_exit();
    return 0;
}

}  // namespace vkt::core
