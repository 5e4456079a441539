// The benchmark hook behind VKT_BENCH=1, through which tools/bench/webview_bench.py compares the window with
// a bare WebKitGTK window running the same page-side measuring script (tools/bench/measure.js, named by
// VKT_BENCH_SCRIPT). Without the variable the hook is one getenv at start-up and nothing else.
#include <glib-unix.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/window/webview_host.h"
#include "core/logger.h"

namespace vkt::core {
namespace {

constexpr const char* kBenchHandlerName = "vktbench";

std::int64_t clock_ns(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::int64_t monotonic_ns() {
    return clock_ns(CLOCK_MONOTONIC);
}

struct BenchRun {
    std::int64_t attached_ns = 0;
    std::optional<std::int64_t> document_ns;
    std::optional<std::int64_t> content_ns;
    std::optional<std::int64_t> first_frame_ns;
    // The window process's CPU time, all its threads, when the first frame was drawn: what the program's own
    // start-up took from the cores the web process needs meanwhile.
    std::optional<std::int64_t> first_frame_process_cpu_ns;
    bool in_batch = false;
    std::string command;  // the measured call's text; the interface's own calls are not timed
    std::optional<std::int64_t> last_call_ns;
    std::vector<std::int64_t> round_trips_ns;
    // The interface's own calls, which share the way with the measured ones.
    std::int64_t calls_before_first_frame = 0;
    std::int64_t other_calls_in_batches = 0;
    // The measured call that has just arrived, until the bridge takes its trace; when the answer to the
    // previous one was handed to the page (within a batch); and each step's share of every traced trip.
    std::shared_ptr<BridgeTrace> arriving;
    std::optional<std::int64_t> last_sent_ns;
    std::map<std::string, std::vector<std::int64_t>> steps_ns;
    // What the web view has drawn in the window so far: the pixels of its draws' clips.
    std::int64_t drawn_px = 0;
    std::int64_t view_px = 0;
    // Named phases of the page's own choosing: wall time and the main thread's CPU time at their start and
    // end (the marks arrive on the main thread), to see what a phase costs the thread that runs the window.
    Json phases = Json::object();
};

}  // namespace

struct BridgeTrace {
    std::int64_t arrived_ns = 0;
    std::array<std::optional<std::int64_t>, 5> at;
};

namespace {

BenchRun& bench_run() {
    // One measured run per process; static, so that the signal handlers need no owner to outlive.
    static BenchRun run;
    return run;
}

Json optional_ns(const std::optional<std::int64_t>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// Where the time of the traced trips went, as the median of each step: from the arrival to the parsed
// message, to the command's result (argument check, hand-offs to and from a worker, the command), to the
// answer's text, to the main loop, to the page holding the answer (all of these together: the handler, as
// the bare window's is timed); and from there to the next call's arrival (the page's side: WebKit's messages
// both ways and the measuring script).
Json step_medians(std::map<std::string, std::vector<std::int64_t>>& steps) {
    Json medians = Json::object();
    for (auto& [name, values] : steps) {
        if (values.empty()) continue;
        auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        medians[name] = *middle;
    }
    return medians;
}

void record_trace(const BridgeTrace& trace) {
    auto at = [&](BridgeStep step) { return trace.at[static_cast<std::size_t>(step)]; };
    auto parsed = at(BridgeStep::Parsed), answered = at(BridgeStep::Answered),
         text = at(BridgeStep::TextMade), sent = at(BridgeStep::Sent);
    if (!parsed || !answered || !text || !sent) return;
    // An answer made on the main loop is not handed over to it.
    std::int64_t on_loop = at(BridgeStep::OnMainLoop).value_or(*text);
    BenchRun& run = bench_run();
    run.steps_ns["parse"].push_back(*parsed - trace.arrived_ns);
    run.steps_ns["command"].push_back(*answered - *parsed);
    run.steps_ns["answer_text"].push_back(*text - *answered);
    run.steps_ns["to_main_loop"].push_back(on_loop - *text);
    run.steps_ns["reply"].push_back(*sent - on_loop);
    run.steps_ns["handler"].push_back(*sent - trace.arrived_ns);
    run.last_sent_ns = sent;
}

gboolean on_stdin(gint, GIOCondition, gpointer) {
    if (gtk_main_level() > 0) gtk_main_quit();
    return G_SOURCE_REMOVE;
}

void finish(Json page) {
    BenchRun& run = bench_run();
    Json line = {{"attached_ns", run.attached_ns},
                 {"document_ns", optional_ns(run.document_ns)},
                 {"content_ns", optional_ns(run.content_ns)},
                 {"first_frame_ns", optional_ns(run.first_frame_ns)},
                 {"first_frame_process_cpu_ns", optional_ns(run.first_frame_process_cpu_ns)},
                 {"round_trip_ns", run.round_trips_ns},
                 {"calls_before_first_frame", run.calls_before_first_frame},
                 {"other_calls_in_batches", run.other_calls_in_batches},
                 {"phases", run.phases},
                 {"step_median_ns", step_medians(run.steps_ns)},
                 {"page", std::move(page)}};
    std::string text = "vkt-bench " + line.dump() + "\n";
    // The log shares standard output: one write after a flush keeps the line whole.
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    // The harness measures memory after the calls and then closes standard input.
    const char* hold = std::getenv("VKT_BENCH_HOLD");
    if (hold && std::string_view(hold) == "1") {
        g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), &on_stdin,
                      nullptr);
        return;
    }
    if (gtk_main_level() > 0) gtk_main_quit();
}

void on_mark(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    std::int64_t now = monotonic_ns();
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (!jsc_value_is_string(value)) return;
    gchar* text = jsc_value_to_string(value);
    Json message = Json::parse(text ? text : "", nullptr, false);
    g_free(text);
    if (!message.is_object()) return;
    BenchRun& run = bench_run();
    if (auto done = message.find("done"); done != message.end()) return finish(std::move(*done));
    std::string mark = message.value("mark", std::string());
    if (mark == "document") {
        run.document_ns = now;
    } else if (mark == "content") {
        run.content_ns = now;
    } else if (mark == "first-frame") {
        run.first_frame_ns = now;
        run.first_frame_process_cpu_ns = clock_ns(CLOCK_PROCESS_CPUTIME_ID);
    } else if (mark == "batch-start") {
        run.in_batch = true;
        run.command = message.value("command", std::string());
        run.last_call_ns.reset();
        run.last_sent_ns.reset();
    } else if (mark == "batch-end") {
        run.in_batch = false;
    } else if (mark == "phase-start" || mark == "phase-end") {
        const char* edge = mark == "phase-start" ? "start" : "end";
        Json& phase = run.phases[message.value("phase", std::string())];
        phase[std::string(edge) + "_ns"] = now;
        phase[std::string(edge) + "_main_thread_cpu_ns"] = clock_ns(CLOCK_THREAD_CPUTIME_ID);
        phase[std::string(edge) + "_drawn_px"] = run.drawn_px;
        phase["view_px"] = run.view_px;
    }
}

// Runs before the bridge's own handler and lets it answer. Each call of a batch is sent as soon as the
// previous answer is parsed, so the time between two arrivals is one full trip, page to page, even when the
// interface's own calls come in between.
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply*, gpointer) {
    std::int64_t now = monotonic_ns();
    BenchRun& run = bench_run();
    if (!run.first_frame_ns) ++run.calls_before_first_frame;
    if (!run.in_batch) return FALSE;
    gchar* text = jsc_value_to_string(value);
    bool measured = text && run.command == text;
    g_free(text);
    if (!measured) {
        ++run.other_calls_in_batches;
        return FALSE;
    }
    if (run.last_call_ns) run.round_trips_ns.push_back(now - *run.last_call_ns);
    if (run.last_sent_ns) run.steps_ns["page"].push_back(now - *run.last_sent_ns);
    run.last_call_ns = now;
    run.last_sent_ns.reset();
    run.arriving = std::make_shared<BridgeTrace>();
    run.arriving->arrived_ns = now;
    return FALSE;
}

// Runs before the view's own drawing and lets it draw.
gboolean on_draw(GtkWidget* view, cairo_t* cairo, gpointer) {
    BenchRun& run = bench_run();
    cairo_rectangle_list_t* rectangles = cairo_copy_clip_rectangle_list(cairo);
    if (rectangles->status == CAIRO_STATUS_SUCCESS) {
        for (int i = 0; i < rectangles->num_rectangles; ++i) {
            const cairo_rectangle_t& rectangle = rectangles->rectangles[i];
            run.drawn_px += static_cast<std::int64_t>(rectangle.width * rectangle.height);
        }
    }
    cairo_rectangle_list_destroy(rectangles);
    run.view_px = static_cast<std::int64_t>(gtk_widget_get_allocated_width(view)) *
                  gtk_widget_get_allocated_height(view);
    return FALSE;
}

bool bench_on() {
    const char* enabled = std::getenv("VKT_BENCH");
    return enabled && std::string_view(enabled) == "1";
}

}  // namespace

void watch_bench_drawing(GtkWidget* view) {
    if (bench_on()) g_signal_connect(view, "draw", G_CALLBACK(&on_draw), nullptr);
}

std::shared_ptr<BridgeTrace> bench_trace_call() {
    return std::exchange(bench_run().arriving, nullptr);
}

void bench_step(BridgeTrace* trace, BridgeStep step) {
    if (!trace) return;
    trace->at[static_cast<std::size_t>(step)] = monotonic_ns();
    if (step == BridgeStep::Sent) record_trace(*trace);
}

void attach_bench_hook(WebKitUserContentManager* manager) {
    if (!bench_on()) return;
    // How long the program takes to come this far, just before its web view is made, is a figure too.
    bench_run().attached_ns = monotonic_ns();
    const char* path = std::getenv("VKT_BENCH_SCRIPT");
    gchar* source = nullptr;
    GError* error = nullptr;
    if (!path || !g_file_get_contents(path, &source, nullptr, &error)) {
        log::warn("webview", "VKT_BENCH=1 needs VKT_BENCH_SCRIPT, the measuring script: {}",
                  error ? error->message : "not set");
        if (error) g_error_free(error);
        return;
    }
    WebKitUserScript* script =
        webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    g_free(source);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler(manager, kBenchHandlerName);
    g_signal_connect(manager, (std::string("script-message-received::") + kBenchHandlerName).c_str(),
                     G_CALLBACK(&on_mark), nullptr);
    g_signal_connect(manager,
                     (std::string("script-message-with-reply-received::") + kBridgeHandlerName).c_str(),
                     G_CALLBACK(&on_bridge_message), nullptr);
    log::info("webview", "Benchmark hook on, measuring with {}", path);
}

}  // namespace vkt::core
