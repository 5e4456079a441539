/*
 * Builds and runs the program's single web window: a WebKit context with its own data and cache
 * folders, the interface's scheme registered as secure and CORS-enabled, a user content manager
 * carrying the script bridge, and a view whose signal handlers keep navigation inside the
 * interface and send other addresses to the desktop. start opens the window at once or, under
 * automation, waits for the WebDriver session to ask for it through on_create_web_view. The shared
 * ViewLink holds the current view and is cleared when the window is destroyed, so posted work such
 * as close_window finds nothing to act on. While the page holds the close guard, a close attempt
 * becomes an event sent to the page, with at most one such request unread; a commit or a dead web
 * process drops the guard. The window's destruction or the session's end quits the GTK main loop.
 */
#include "app/window/webview_host.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/page_security/content_policy.h"
#include "app/window/gtk_desktop.h"
#include "app/window/webview_host_trust.h"
#include "core/app_identity.h"
#include "core/logger.h"
#include "core/outbound.h"
#include "core/paths.h"
#include "services/net/server.h"

namespace vkt::core {
namespace {

// The name WebKitWebDriver knows the program by: the capabilities' browserName must match it.
constexpr const char* kAutomationName = "vkt-configurator";
// The check in on_web_process_terminated sees the counter at 0, 1 and 2 before refusing, so at
// most three reloads follow crashes.
constexpr int kMostReloadsAfterCrash = 3;

std::array<guint64, 3> version_numbers(std::string_view version) {
    std::array<guint64, 3> numbers{};
    std::size_t index = 0;
    for (char c : version) {
        if (c == '.') {
            // Stopping at the third dot keeps the index inside the array.
            if (++index == numbers.size()) break;
        } else if (c >= '0' && c <= '9') {
            numbers[index] = numbers[index] * 10 + static_cast<guint64>(c - '0');
        }
    }
    return numbers;
}

// Menu entries that would navigate, open other windows or show the inspector: the interface is an
// application, not a page to browse.
bool browsing_action(WebKitContextMenuAction action, bool devtools) {
    // Inspecting is removed only while developer tools are off; every other listed action always
    // goes.
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
            return !devtools;
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
        case WEBKIT_CONTEXT_MENU_ACTION_STOP:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
        case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
            return true;
        default:
            return false;
    }
}

// An address only when the server was configured from the environment; otherwise nullopt goes to
// content_security_policy.
std::optional<std::string> server_from_environment() {
    auto configured = services::configured_server();
    if (!configured.from_environment) return std::nullopt;
    return configured.base_address;
}

}  // namespace

WebViewHost::WebViewHost(App& app, GtkDesktop& desktop)
    : app_(app),
      desktop_(desktop),
      automation_(app.options().automation),
      devtools_([] {
          // Only the exact value "1" turns the tools on; unset or any other value leaves them off.
          const char* value = std::getenv("VKT_DEVTOOLS");
          return value && std::string_view(value) == "1";
      }()),
      content_security_policy_(webview::content_security_policy(server_from_environment())),
      link_(std::make_shared<ViewLink>()) {
    // The interface's local storage belongs with the program's other per-user data.
    std::string data_folder = (data_dir() / "webview").string();
    std::string cache_folder = (cache_dir() / "webview").string();
    WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
        "base-data-directory", data_folder.c_str(), "base-cache-directory", cache_folder.c_str(), nullptr);
    // The context keeps the data manager, so this function's own reference is dropped at once.
    context_ = webkit_web_context_new_with_website_data_manager(data_manager);
    g_object_unref(data_manager);
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    // `this` goes in with no destroy notify: the host must outlive the context, which the
    // destructor releases.
    webkit_web_context_register_uri_scheme(context_, kInterfaceScheme, &WebViewHost::serve_request, this,
                                           nullptr);
    // Secure: the interface is a secure context (clipboard, crypto). CORS-enabled: module scripts load with
    // CORS requests, which a custom scheme otherwise fails.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, kInterfaceScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kInterfaceScheme);
    trust_server_certificate(context_);

    content_manager_ = webkit_user_content_manager_new();
    attach_bench_hook(content_manager_);
    // The detailed signal name limits this handler to replies meant for the bridge handler,
    // connected before that handler is registered so no message is missed.
    g_signal_connect(content_manager_,
                     (std::string("script-message-with-reply-received::") + kBridgeHandlerName).c_str(),
                     G_CALLBACK(&WebViewHost::on_script_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_,
                                                                           kBridgeHandlerName, nullptr);

    // Events from the app state reach the page through this outbound, which reaches the view only
    // through link_.
    outbound_ = make_outbound(link_);
    app_.state().events.add_listener(outbound_);
}

WebViewHost::~WebViewHost() {
    // Cleared first, so work already posted through the link sees no view while the window goes.
    link_->view = nullptr;
    // Destroying the window runs on_window_destroyed, which clears window_ and the view and may
    // quit the main loop.
    if (window_) gtk_widget_destroy(window_);
    // Handlers that carry `this` are disconnected before the references are dropped, so none can
    // reach a destroyed host.
    g_signal_handlers_disconnect_by_data(content_manager_, this);
    g_signal_handlers_disconnect_by_data(context_, this);
    g_object_unref(content_manager_);
    g_object_unref(context_);
}

void WebViewHost::start(std::function<void(GtkWindow*)> window_opened) {
    window_opened_ = std::move(window_opened);
    // Without automation the window opens at once with a view not driven by automation.
    if (!automation_) {
        open_window(create_view(false));
        return;
    }
    // The driver asks for the window through the session; a window made before would not be driven.
    webkit_web_context_set_automation_allowed(context_, TRUE);
    // From here the window is made only in on_create_web_view, when the session asks.
    g_signal_connect(context_, "automation-started", G_CALLBACK(&WebViewHost::on_automation_started), this);
    log::info("webview", "Waiting for the automation session to ask for the window");
}

WebKitWebView* WebViewHost::create_view(bool controlled_by_automation) {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, devtools_);
    // Pages cannot open windows by script; such requests would otherwise come through on_create.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // The construct-only automation flag is why the view is made with g_object_new.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content_manager_, "settings",
        settings, "is-controlled-by-automation", controlled_by_automation ? TRUE : FALSE, nullptr));
    // The view keeps the settings, so this reference is dropped.
    g_object_unref(settings);
    g_signal_connect(view, "decide-policy", G_CALLBACK(&WebViewHost::on_decide_policy), this);
    g_signal_connect(view, "create", G_CALLBACK(&WebViewHost::on_create), this);
    g_signal_connect(view, "context-menu", G_CALLBACK(&WebViewHost::on_context_menu), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(&WebViewHost::on_load_failed), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(&WebViewHost::on_web_process_terminated),
                     this);
    g_signal_connect(view, "load-changed", G_CALLBACK(&WebViewHost::on_load_changed), this);
    // The newest view becomes the current one; on_create_web_view refuses a second while it is
    // set.
    link_->view = view;
    watch_bench_drawing(GTK_WIDGET(view));
    return view;
}

void WebViewHost::open_window(WebKitWebView* view) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(window_);
    std::string title(kProductName);
    // The demo must not pass for a real pedal at a glance.
    if (app_.simulated()) title += " — Simulated pedal";
    gtk_window_set_title(window, title.c_str());
    gtk_window_set_default_size(window, kWindowWidth, kWindowHeight);
    GdkGeometry hints{};
    hints.min_width = kWindowMinWidth;
    hints.min_height = kWindowMinHeight;
    // Only the minimum size is hinted; a null widget applies the hints to the window itself.
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view));
    g_signal_connect(window_, "delete-event", G_CALLBACK(&WebViewHost::on_delete_event), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(&WebViewHost::on_window_destroyed), this);
    // window.close() and the end of an automation session end the program as the close button does.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window_);
    // The desktop forgets this window by itself when it is destroyed, so its dialogs never keep a
    // stale parent.
    desktop_.set_window(window);

    // The view's handlers, decide-policy among them, were connected in create_view, so the entry
    // page's navigation already goes through the guard.
    webkit_web_view_load_uri(view, kEntryPage);
    gtk_widget_show_all(window_);
    gtk_widget_grab_focus(GTK_WIDGET(view));
    // The caller gets the window only after it is shown and focused.
    if (window_opened_) window_opened_(window);
}

// False with no view, or before the view has any address.
bool WebViewHost::view_shows_interface() const {
    if (!link_->view) return false;
    const char* uri = webkit_web_view_get_uri(link_->view);
    return uri && webview::is_interface_address(uri);
}

void WebViewHost::send_outside(const std::string& uri) {
    // Addresses the policy does not let out are only logged, never opened.
    if (!webview::opens_outside(uri)) {
        log::warn("webview", "The window does not leave the interface for {}", uri);
        return;
    }
    // open_now directly: signal handlers run on the main thread, where waiting through the main
    // loop would only delay.
    if (auto opened = desktop_.open_now(uri); !opened)
        log::warn("webview", "Could not open {} in the default application: {}", uri, opened.error());
}

gboolean WebViewHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
    // Other decisions, such as responses, are left to WebKit by returning FALSE.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string address = uri ? uri : "";
    bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
    // Only Show is let into the view; anything else is stopped there and handed to send_outside,
    // which opens it outside only if the policy allows.
    if (webview::navigation_for(address, new_window) == webview::Navigation::Show) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    static_cast<WebViewHost*>(self)->send_outside(address);
    return TRUE;
}

// Returning no view creates no window; the address is treated as a link to open outside.
GtkWidget* WebViewHost::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    static_cast<WebViewHost*>(self)->send_outside(uri ? uri : "");
    return nullptr;
}

gboolean WebViewHost::on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                      WebKitHitTestResult*, gpointer self) {
    bool devtools = static_cast<WebViewHost*>(self)->devtools_;
    // Entries are collected first and removed after the walk, so the list being walked is not
    // changed under it.
    std::vector<WebKitContextMenuItem*> unwanted;
    for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
        auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
        if (browsing_action(webkit_context_menu_item_get_stock_action(entry), devtools))
            unwanted.push_back(entry);
    }
    for (WebKitContextMenuItem* entry : unwanted) webkit_context_menu_remove(menu, entry);
    // A menu of nothing but separators is no menu.
    for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
        if (!webkit_context_menu_item_is_separator(static_cast<WebKitContextMenuItem*>(item->data)))
            return FALSE;
    }
    return TRUE;
}

// Returning FALSE in every case leaves the failure to other handlers and WebKit's own handling;
// only the logging differs.
gboolean WebViewHost::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
    // Navigations the guard turned away end here too; they are not failures.
    if (error && (error->domain == WEBKIT_POLICY_ERROR ||
                  g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)))
        return FALSE;
    log::error("webview", "The interface could not load {}: {}", uri ? uri : "", error ? error->message : "");
    return FALSE;
}

void WebViewHost::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                            gpointer self) {
    auto* host = static_cast<WebViewHost*>(self);
    log::error("webview", "The interface's web process ended ({})",
               reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
               : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory"
                                                                    : "terminated by the program");
    // A dead page cannot answer a close request, so it must not hold the window.
    host->set_close_guard(false);
    // A crashed page leaves an empty window; a few fresh starts are better than that, endless ones are not.
    if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API && host->crash_reloads_++ < kMostReloadsAfterCrash)
        webkit_web_view_load_uri(view, kEntryPage);
}

void WebViewHost::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // Committed: the old document is gone, and with it whoever set the guard. A new page sets its own.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<WebViewHost*>(self)->set_close_guard(false);
}

// Only a change of state is logged.
void WebViewHost::set_close_guard(bool on) {
    if (close_guarded_ == on) return;
    close_guarded_ = on;
    if (on)
        log::info("webview", "The interface guards the window's closing");
    else
        log::info("webview", "The window closes unguarded");
}

gboolean WebViewHost::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    auto* host = static_cast<WebViewHost*>(self);
    WebKitWebView* view = host->link_->view;
    // Unguarded, or with no view, FALSE lets the window close at once.
    if (!host->close_guarded_ || !view) return FALSE;
    // A page that has not even run the last request's script hangs and would never answer this one.
    if (host->close_request_unread_) {
        log::warn("webview", "The interface did not take the last close request; the window closes unasked");
        return FALSE;
    }
    log::info("webview", "Closing the window: the interface decides");
    // Set before the script is sent and cleared when it has run or failed, so a second close while
    // it is still unread closes the window unasked.
    host->close_request_unread_ = true;
    std::string script = webview::receive_script(Json{{"event", kCloseRequestedEvent}, {"payload", nullptr}});
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, &WebViewHost::on_close_request_read, host);
    // TRUE keeps the window open; the page decides, and may close it through close_window.
    return TRUE;
}

void WebViewHost::on_close_request_read(GObject*, GAsyncResult*, gpointer self) {
    // Run or failed, the page is past it; a dead page has dropped the guard anyway.
    static_cast<WebViewHost*>(self)->close_request_unread_ = false;
}

void WebViewHost::close_window() {
    // Later, on the main loop: the page's call is still being answered from inside the view.
    post_to_main_loop([link = std::weak_ptr<ViewLink>(link_)] {
        auto alive = link.lock();
        // A host already gone or a view already cleared leaves nothing to close.
        if (!alive || !alive->view) return;
        GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(alive->view));
        // A view not inside a window is its own toplevel answer and is not destroyed.
        if (gtk_widget_is_toplevel(window)) gtk_widget_destroy(window);
    });
}

void WebViewHost::on_window_destroyed(GtkWidget*, gpointer self) {
    auto* host = static_cast<WebViewHost*>(self);
    // Cleared so the destructor does not destroy the window again and posted work finds no view.
    host->window_ = nullptr;
    host->link_->view = nullptr;
    // Quits only from inside gtk_main; a destruction after the loop has ended quits nothing.
    if (gtk_main_level() > 0) gtk_main_quit();
}

void WebViewHost::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, kAutomationName);
    // The program's version, split into the three numbers the session reports.
    auto [major, minor, micro] = version_numbers(kVersion);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // `self` goes in with no destroy notify, so the host must outlive the session's use of it.
    g_signal_connect(session, "create-web-view", G_CALLBACK(&WebViewHost::on_create_web_view), self);
    // The session goes when the driver does: without the driver nobody would ever close this window.
    g_object_weak_ref(G_OBJECT(session), &WebViewHost::on_session_gone, self);
    log::info("webview", "The automation session {} started", webkit_automation_session_get_id(session));
}

WebKitWebView* WebViewHost::on_create_web_view(WebKitAutomationSession*, gpointer self) {
    auto* host = static_cast<WebViewHost*>(self);
    // Only one view at a time: a second request gets no view.
    if (host->link_->view) {
        log::warn("webview", "The program has one window; the automation session asked for another");
        return nullptr;
    }
    // Made as controlled by automation, which only the construct-time flag in create_view can set.
    WebKitWebView* view = host->create_view(true);
    host->open_window(view);
    return view;
}

void WebViewHost::on_session_gone(gpointer, GObject*) {
    log::info("webview", "The automation session ended");
    // Ending the main loop ends the program, since without the driver nobody would close the
    // window.
    if (gtk_main_level() > 0) gtk_main_quit();
}

}  // namespace vkt::core
