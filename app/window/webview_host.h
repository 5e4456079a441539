// The web view that shows the interface: its own web context serving the embedded files under
// vkt://app/ with the content security policy, a guard that keeps the main frame on that origin, and the
// bridge that carries the page's calls to the command host and the core's channel messages and events back.
//
// Wire protocol of the bridge (the interface's bridge module speaks exactly this):
//   page → host: window.webkit.messageHandlers.vkt.postMessage(<JSON text>), either
//                {"cmd": name, "args": {...}} or {"host": "version" | "log" | "message" | "open_url", ...};
//                {"host": "close_guard", "on": bool}: while on, the window's close button does not close the
//                window but pushes the event "vkt://close-requested"; every page starts unguarded, and a
//                crashed or hung page loses its guard. {"host": "close_window"}: destroys the window, which
//                ends the program as a normal close does.
//                The promise resolves to a JSON text {"ok": result} or {"error": error}.
//   host → page: window.__vktBridge.receive({"channel": N, "seq": K, "message": M})
//                window.__vktBridge.receive({"event": name, "payload": P})
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "core/json.h"

namespace vkt::core {

class App;
class GtkDesktop;
class Outbound;
struct EmbeddedFile;

inline constexpr const char* kInterfaceScheme = "vkt";
inline constexpr std::string_view kInterfaceOrigin = "vkt://app";
inline constexpr const char* kEntryPage = "vkt://app/index.html";
inline constexpr const char* kBridgeHandlerName = "vkt";
inline constexpr const char* kCloseRequestedEvent = "vkt://close-requested";

// The pieces that need no GTK, kept apart so that they read (and can be checked) on their own.
namespace webview {

// The policy sent with every interface file: own origin only, plus the maker's web site, the configurator
// server and VKT_SERVER_URL (their origins) and the local machine for the connect directive.
std::string content_security_policy();
// "scheme://host[:port]" of an http(s) address, or nothing when it is not one.
std::optional<std::string> web_origin(std::string_view url);
// The embedded file for a path of the interface's origin (query and fragment already removed); client-side
// routes (paths without a file extension) get the entry page. Nothing when there is no such file.
const EmbeddedFile* interface_file(std::string_view path);
// Whether the main frame may show this address.
bool is_interface_address(std::string_view uri);
// Addresses that leave the program for the desktop's default application.
bool opens_outside(std::string_view uri);
// The script that hands one message to the page's bridge.
std::string receive_script(const Json& message);
// The reply text of the bridge.
std::string answer_text(bool ok, const Json& value);

}  // namespace webview

// Off unless VKT_BENCH=1: injects the measuring script of tools/bench/ and prints its figures. Attached before
// the bridge's handler, so that it sees each call first.
void attach_bench_hook(WebKitUserContentManager* manager);

class WebViewHost {
public:
    WebViewHost(App& app, GtkDesktop& desktop);
    ~WebViewHost();
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    // Opens the window at once, or (under automation) once the driver asks for a browsing context.
    // `window_opened` runs right after the window is shown.
    void start(std::function<void(GtkWindow*)> window_opened);

    // The state that work posted from other threads reaches the view through; it outlives nothing.
    struct ViewLink {
        WebKitWebView* view = nullptr;  // main thread only; null once the window is gone
    };

private:
    class Reply;

    WebKitWebView* create_view(bool controlled_by_automation);
    void open_window(WebKitWebView* view);
    bool view_shows_interface() const;

    // Scheme handler.
    static void serve_request(WebKitURISchemeRequest* request, gpointer self);
    // Navigation guard and view signals.
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
    static gboolean on_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent* event,
                                    WebKitHitTestResult* hit, gpointer self);
    static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, gchar* uri, GError* error,
                                   gpointer self);
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                          gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    // Close guard.
    static gboolean on_delete_event(GtkWidget* window, GdkEvent* event, gpointer self);
    static void on_close_request_read(GObject* view, GAsyncResult* result, gpointer self);
    void set_close_guard(bool on);
    void close_window();
    static void on_window_destroyed(GtkWidget* window, gpointer self);
    // Automation.
    static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                      gpointer self);
    static WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer self);
    static void on_session_gone(gpointer self, GObject* session);
    // Bridge.
    static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer self);
    void handle_message(const std::string& text, std::shared_ptr<Reply> reply);
    void handle_host_call(const std::string& service, const Json& message, std::shared_ptr<Reply> reply);
    void send_outside(const std::string& uri);
    static std::shared_ptr<Outbound> make_outbound(std::weak_ptr<ViewLink> link);

    App& app_;
    GtkDesktop& desktop_;
    bool automation_;
    bool devtools_;
    std::string content_security_policy_;
    WebKitWebContext* context_ = nullptr;
    WebKitUserContentManager* content_manager_ = nullptr;
    GtkWidget* window_ = nullptr;
    int crash_reloads_ = 0;
    // Set by the page, never by the program: only a live page that asked may keep the window open.
    bool close_guarded_ = false;
    // A close request pushed to the page whose script has not run yet.
    bool close_request_unread_ = false;
    std::function<void(GtkWindow*)> window_opened_;
    std::shared_ptr<ViewLink> link_;
    std::shared_ptr<Outbound> outbound_;
};

}  // namespace vkt::core
