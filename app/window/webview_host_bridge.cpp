// The bridge between the page and the core: calls from the page, answers back, and what the core pushes.
#include <algorithm>
#include <string>
#include <utility>

#include "app/app.h"
#include "app/window/gtk_desktop.h"
#include "app/window/webview_host.h"
#include "core/app_identity.h"
#include "core/command_result.h"
#include "core/interface_log.h"
#include "core/json_parse.h"
#include "core/logger.h"
#include "core/outbound.h"

namespace vkt::core {
namespace webview {
namespace {

std::string json_text(const Json& value) {
    // Texts from a pedal or a file may hold broken UTF-8; the page still gets valid JSON.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string receive_script(const Json& message) {
    std::string json = json_text(message);
    // U+2028 and U+2029 end a line in older JavaScript parsers even inside a string literal; the escape
    // means the same character in JSON and in JavaScript.
    for (std::size_t at = json.find("\xE2\x80"); at != std::string::npos;
         at = json.find("\xE2\x80", at + 1)) {
        if (at + 2 < json.size() && (json[at + 2] == '\xA8' || json[at + 2] == '\xA9'))
            json.replace(at, 3, json[at + 2] == '\xA8' ? "\\u2028" : "\\u2029");
    }
    return "window.__vktBridge&&window.__vktBridge.receive(" + json + ")";
}

std::string answer_text(bool ok, const Json& value) {
    // The same text as dumping {"ok": value}, without first copying the whole value into a new object.
    return std::string(ok ? "{\"ok\":" : "{\"error\":") + json_text(value) + "}";
}

}  // namespace webview

// One pending answer to the page. It holds the page's reply handle and the JavaScript context to make the
// answer's text in, until the answer is sent on the main loop.
class WebViewHost::Reply {
  public:
    Reply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)),
          context_(JSC_CONTEXT(g_object_ref(context))),
          trace_(bench_trace_call()) {}
    ~Reply() {
        // The last owner may be a command thread, and neither object may be released there.
        if (reply_ || context_)
            post_to_main_loop([reply = reply_, context = context_] { release(reply, context); });
    }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    // Main thread only, as is everything that touches the page.
    void send(bool ok, const Json& value) { send_text(webview::answer_text(ok, value)); }
    void send_text(const std::string& text) {
        if (!reply_) return;
        JSCValue* answer = jsc_value_new_string(context_, text.c_str());
        webkit_script_message_reply_return_value(reply_, answer);
        g_object_unref(answer);
        release(std::exchange(reply_, nullptr), std::exchange(context_, nullptr));
        step(BridgeStep::Sent);
    }
    void refuse(const std::string& reason) { send(false, reason); }
    // For the benchmark's breakdown of the round trip; nothing unless it measures this call.
    void step(BridgeStep reached) { bench_step(trace_.get(), reached); }

  private:
    static void release(WebKitScriptMessageReply* reply, JSCContext* context) {
        if (reply) webkit_script_message_reply_unref(reply);
        if (context) g_object_unref(context);
    }

    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::shared_ptr<BridgeTrace> trace_;
};

namespace {

// Channel messages and events for the page. Called on any thread; the script is made there and run on the
// main loop, in the order the messages were sent.
class PageOutbound : public Outbound {
  public:
    explicit PageOutbound(std::weak_ptr<WebViewHost::ViewLink> link) : link_(std::move(link)) {}

    void channel_message(std::int64_t channel, std::uint64_t sequence, const Json& message) override {
        deliver(Json{{"channel", channel}, {"seq", sequence}, {"message", message}});
    }
    void event(const std::string& name, const Json& payload) override {
        deliver(Json{{"event", name}, {"payload", payload}});
    }

  private:
    void deliver(const Json& message) {
        post_to_main_loop([link = link_, script = webview::receive_script(message)] {
            auto alive = link.lock();
            if (!alive || !alive->view) return;
            const char* uri = webkit_web_view_get_uri(alive->view);
            // Whatever the page is, only the interface hears from the core.
            if (!uri || !webview::is_interface_address(uri)) return;
            webkit_web_view_evaluate_javascript(alive->view, script.c_str(),
                                                static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                                nullptr, nullptr);
        });
    }

    std::weak_ptr<WebViewHost::ViewLink> link_;
};

std::string text_field(const Json& message, const char* key) {
    auto found = message.find(key);
    return found != message.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::shared_ptr<Outbound> WebViewHost::make_outbound(std::weak_ptr<ViewLink> link) {
    return std::make_shared<PageOutbound>(std::move(link));
}

gboolean WebViewHost::on_script_message(WebKitUserContentManager*, JSCValue* value,
                                        WebKitScriptMessageReply* reply, gpointer self) {
    auto* host = static_cast<WebViewHost*>(self);
    if (!host->view_shows_interface()) {
        // Not the interface: no answer of the protocol, so nothing about the core is revealed.
        webkit_script_message_reply_return_error_message(reply, "refused");
        return TRUE;
    }
    auto pending = std::make_shared<Reply>(reply, jsc_value_get_context(value));
    if (!jsc_value_is_string(value)) {
        pending->refuse("A message must be a JSON text");
        return TRUE;
    }
    gchar* text = jsc_value_to_string(value);
    std::string message = text ? text : "";
    g_free(text);
    host->handle_message(message, pending);
    return TRUE;
}

void WebViewHost::handle_message(const std::string& text, const std::shared_ptr<Reply>& reply) {
    if (auto problem = core::json_shape_problem(text))
        return reply->refuse("The message is not valid JSON: " + *problem);
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded()) return reply->refuse("The message is not valid JSON");
    if (!message.is_object()) return reply->refuse("A message must be a JSON object");

    if (auto cmd = message.find("cmd"); cmd != message.end()) {
        if (!cmd->is_string()) return reply->refuse("\"cmd\" must be a text");
        Json args = Json::object();
        if (auto given = message.find("args"); given != message.end() && !given->is_null()) {
            if (!given->is_object()) return reply->refuse("\"args\" must be a JSON object");
            args = std::move(*given);
        }
        reply->step(BridgeStep::Parsed);
        auto answer = [reply, &desktop = desktop_](const CommandResult& result) {
            reply->step(BridgeStep::Answered);
            // The text is made on the command's thread: a large answer costs the main loop only its hand-over
            // to the page.
            std::string answer_text = webview::answer_text(result.ok(), result.value());
            reply->step(BridgeStep::TextMade);
            // A refusal, and a command of the inline lane, are answered during this very call, on the main
            // loop: the page gets the answer at once, as from a host service.
            if (desktop.on_main_thread()) return reply->send_text(answer_text);
            post_to_main_loop([reply, text = std::move(answer_text)] {
                reply->step(BridgeStep::OnMainLoop);
                reply->send_text(text);
            });
        };
        app_.commands().call(cmd->get<std::string>(), std::move(args), outbound_, std::move(answer));
        return;
    }
    if (auto service = message.find("host"); service != message.end() && service->is_string())
        return handle_host_call(service->get<std::string>(), message, reply);
    reply->refuse("A message needs a text \"cmd\" or \"host\"");
}

void WebViewHost::handle_host_call(const std::string& service, const Json& message,
                                   const std::shared_ptr<Reply>& reply) {
    if (service == "version") return reply->send(true, std::string(kVersion));
    if (service == "log") {
        CommandResult written = write_interface_log(message);
        return reply->send(written.ok(), written.value());
    }
    if (service == "message") {
        auto title = message.find("title");
        auto text = message.find("message");
        if (title == message.end() || !title->is_string() || text == message.end() || !text->is_string())
            return reply->refuse("A message box needs a title and a message text");
        desktop_.show_message(title->get<std::string>(), text->get<std::string>(),
                              text_field(message, "kind"), [reply] { reply->send(true, nullptr); });
        return;
    }
    if (service == "open_url") {
        std::string url = text_field(message, "url");
        if (!webview::opens_outside(url))
            return reply->refuse("Only web and mail addresses can be opened: " + url);
        auto opened = desktop_.open_now(url);
        if (!opened) return reply->refuse(opened.error());
        return reply->send(true, nullptr);
    }
    if (service == "close_guard") {
        auto on = message.find("on");
        if (on == message.end() || !on->is_boolean())
            return reply->refuse("The close guard needs \"on\": true or false");
        set_close_guard(on->get<bool>());
        return reply->send(true, nullptr);
    }
    if (service == "close_window") {
        reply->send(true, nullptr);
        return close_window();
    }
    reply->refuse("host service " + service + " not found");
}

}  // namespace vkt::core
