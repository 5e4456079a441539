// The web view that shows the interface: its own web context serving the embedded files under
// vkt://app/ with the content security policy, a guard that keeps the main frame on that origin, and the
// bridge that carries the page's calls to the command host and the core's channel messages and events back.
//
// The bridge speaks the wire protocol of docs/architecture.md ("Wire protocol").
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "app/page_security/addresses.h"
#include "core/json.h"

namespace vkt::core {

class App;
class GtkDesktop;
class Outbound;

inline constexpr const char* kBridgeHandlerName = "vkt";
inline constexpr const char* kCloseRequestedEvent = "vkt://close-requested";

// The bridge's texts, which need no GTK either.
namespace webview {

// The script that hands one message to the page's bridge.
std::string receive_script(const Json& message);
// The reply text of the bridge.
std::string answer_text(bool ok, const Json& value);

}  // namespace webview

// Off unless VKT_BENCH=1: injects the measuring script of tools/bench/ and prints its figures. Attached
// before the bridge's handler, so that it sees each call first.
void attach_bench_hook(WebKitUserContentManager* manager);
// With the hook on, counts what the web view draws in the window (the area of each draw's clip), for the
// page's phases: how much of the window each frame repaints.
void watch_bench_drawing(GtkWidget* view);

// The steps of a measured bridge call after its arrival, stamped for the benchmark's breakdown of a round
// trip: the message parsed, the command's result in hand, its answer text made, the answer back on the main
// loop (only when it was made elsewhere), the answer handed to the page.
enum class BridgeStep { Parsed, Answered, TextMade, OnMainLoop, Sent };
struct BridgeTrace;
// Main thread, as the call arrives: the trace of this call when the benchmark measures it, else null (always
// null without VKT_BENCH=1).
std::shared_ptr<BridgeTrace> bench_trace_call();
// Any thread, each step once: notes when the call got there. Sent (main thread) ends the trace.
void bench_step(BridgeTrace* trace, BridgeStep step);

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
    void handle_message(const std::string& text, const std::shared_ptr<Reply>& reply);
    void handle_host_call(const std::string& service, const Json& message,
                          const std::shared_ptr<Reply>& reply);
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
