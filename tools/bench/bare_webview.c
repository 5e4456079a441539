/* The baseline of the window benchmark: the least a GTK 3 + WebKitGTK 4.1 window can do to show a page from
 * a custom scheme and answer a script message with a reply, with the same measuring script and the same
 * report line as the program's bench hook (VKT_BENCH_SCRIPT, VKT_BENCH_HOLD; see tools/bench/measure.js).
 * Built by tools/bench/webview_bench.py:
 *   cc -O2 bare_webview.c $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1) */
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

/* The program's window size: drawing cost grows with the area. */
#define WINDOW_WIDTH 1824
#define WINDOW_HEIGHT 1000

static const char kPage[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Bare</title></head>"
    "<body><div id=\"root\"><h1>Bare WebKitGTK window</h1></div></body></html>";
static const char kAnswer[] = "{\"ok\":{}}";

static int64_t attached_ns = -1;
static int64_t document_ns = -1;
static int64_t content_ns = -1;
static int64_t first_frame_ns = -1;
static int64_t first_frame_process_cpu_ns = -1;
static gboolean in_batch = FALSE;
static char *command = NULL; /* the measured call's text */
static int64_t last_call_ns = -1;
static GArray *round_trips_ns = NULL;
/* As the program's hook splits its trips: the handler, from the arrival to the answer handed to the page,
 * and the page's side, from there to the next call's arrival. */
static int64_t last_answered_ns = -1;
static GArray *handler_ns = NULL;
static GArray *page_ns = NULL;

static int64_t clock_ns(clockid_t clock) {
    struct timespec now;
    clock_gettime(clock, &now);
    return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

static int64_t monotonic_ns(void) {
    return clock_ns(CLOCK_MONOTONIC);
}

static void serve(WebKitURISchemeRequest *request, gpointer data) {
    (void)data;
    GInputStream *stream = g_memory_input_stream_new_from_data(kPage, sizeof kPage - 1, NULL);
    webkit_uri_scheme_request_finish(request, stream, sizeof kPage - 1, "text/html");
    g_object_unref(stream);
}

static gboolean on_call(WebKitUserContentManager *manager, JSCValue *value, WebKitScriptMessageReply *reply,
                        gpointer data) {
    (void)manager;
    (void)data;
    int64_t now = monotonic_ns();
    /* Reads the message as the program's hook and bridge do (twice), then answers at once. */
    char *text = jsc_value_to_string(value);
    gboolean measured = in_batch && text && command && strcmp(text, command) == 0;
    g_free(text);
    text = jsc_value_to_string(value);
    g_free(text);
    if (measured) {
        if (last_call_ns >= 0) {
            int64_t trip = now - last_call_ns;
            g_array_append_val(round_trips_ns, trip);
        }
        if (last_answered_ns >= 0) {
            int64_t page = now - last_answered_ns;
            g_array_append_val(page_ns, page);
        }
        last_call_ns = now;
    }
    JSCValue *answer = jsc_value_new_string(jsc_value_get_context(value), kAnswer);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    if (measured) {
        last_answered_ns = monotonic_ns();
        int64_t handler = last_answered_ns - now;
        g_array_append_val(handler_ns, handler);
    }
    return TRUE;
}

static gboolean on_stdin(gint fd, GIOCondition condition, gpointer data) {
    (void)fd;
    (void)condition;
    (void)data;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

static void append_ns(GString *out, const char *key, int64_t value) {
    if (value < 0)
        g_string_append_printf(out, "\"%s\":null,", key);
    else
        g_string_append_printf(out, "\"%s\":%" G_GINT64_FORMAT ",", key, (gint64)value);
}

static int compare_ns(const void *a, const void *b) {
    int64_t x = *(const int64_t *)a, y = *(const int64_t *)b;
    return (x > y) - (x < y);
}

static int64_t median_ns(GArray *values) {
    if (values->len == 0) return -1;
    qsort(values->data, values->len, sizeof(int64_t), compare_ns);
    return g_array_index(values, int64_t, values->len / 2);
}

static void finish(const char *message) {
    /* The page's figures are the value of "done" in the JSON text it sent; it is passed on as it is. */
    const char *page = strchr(message, ':');
    size_t page_length = page ? strlen(page + 1) : 0;
    GString *out = g_string_new("vkt-bench {");
    append_ns(out, "attached_ns", attached_ns);
    append_ns(out, "document_ns", document_ns);
    append_ns(out, "content_ns", content_ns);
    append_ns(out, "first_frame_ns", first_frame_ns);
    append_ns(out, "first_frame_process_cpu_ns", first_frame_process_cpu_ns);
    g_string_append(out, "\"round_trip_ns\":[");
    for (guint i = 0; i < round_trips_ns->len; i++)
        g_string_append_printf(out, "%s%" G_GINT64_FORMAT, i ? "," : "",
                               (gint64)g_array_index(round_trips_ns, int64_t, i));
    /* Nothing but the script calls the bare window. */
    g_string_append(out, "],\"step_median_ns\":{");
    append_ns(out, "handler", median_ns(handler_ns));
    append_ns(out, "page", median_ns(page_ns));
    g_string_truncate(out, out->len - 1); /* the last comma */
    g_string_append(out, "},\"calls_before_first_frame\":0,\"other_calls_in_batches\":0,\"page\":");
    if (page && page_length > 1)
        g_string_append_len(out, page + 1, (gssize)page_length - 1); /* without the closing brace */
    else
        g_string_append(out, "null");
    g_string_append(out, "}\n");
    fwrite(out->str, 1, out->len, stdout);
    fflush(stdout);
    g_string_free(out, TRUE);
    const char *hold = getenv("VKT_BENCH_HOLD");
    if (hold && strcmp(hold, "1") == 0)
        g_unix_fd_add(STDIN_FILENO, G_IO_IN | G_IO_HUP | G_IO_ERR, on_stdin, NULL);
    else
        gtk_main_quit();
}

/* The command text of {"mark":"batch-start","command":"..."}: a JSON string, unescaped. */
static char *batch_command(const char *mark) {
    const char *start = strstr(mark, "\"command\":\"");
    if (!start) return NULL;
    GString *out = g_string_new(NULL);
    for (const char *at = start + strlen("\"command\":\""); *at && *at != '"'; at++) {
        if (*at == '\\' && at[1]) at++;
        g_string_append_c(out, *at);
    }
    return g_string_free(out, FALSE);
}

static void on_mark(WebKitUserContentManager *manager, WebKitJavascriptResult *result, gpointer data) {
    (void)manager;
    (void)data;
    int64_t now = monotonic_ns();
    char *text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    if (!text) return;
    /* The script's messages are fixed texts: {"mark":"..."} or {"done":{...}}. */
    if (g_str_has_prefix(text, "{\"done\":"))
        finish(text);
    else if (strcmp(text, "{\"mark\":\"document\"}") == 0)
        document_ns = now;
    else if (strcmp(text, "{\"mark\":\"content\"}") == 0)
        content_ns = now;
    else if (strcmp(text, "{\"mark\":\"first-frame\"}") == 0) {
        first_frame_ns = now;
        first_frame_process_cpu_ns = clock_ns(CLOCK_PROCESS_CPUTIME_ID);
    }
    else if (g_str_has_prefix(text, "{\"mark\":\"batch-start\",")) {
        in_batch = TRUE;
        last_call_ns = -1;
        last_answered_ns = -1;
        if (!command) command = batch_command(text);
    } else if (strcmp(text, "{\"mark\":\"batch-end\"}") == 0)
        in_batch = FALSE;
    g_free(text);
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    round_trips_ns = g_array_new(FALSE, FALSE, sizeof(int64_t));
    handler_ns = g_array_new(FALSE, FALSE, sizeof(int64_t));
    page_ns = g_array_new(FALSE, FALSE, sizeof(int64_t));

    WebKitWebContext *context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "bare", serve, NULL, NULL);
    WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");

    WebKitUserContentManager *manager = webkit_user_content_manager_new();
    const char *script_path = getenv("VKT_BENCH_SCRIPT");
    if (script_path) {
        attached_ns = monotonic_ns();
        gchar *source = NULL;
        GError *error = NULL;
        if (!g_file_get_contents(script_path, &source, NULL, &error)) {
            fprintf(stderr, "bare_webview: %s\n", error->message);
            return 1;
        }
        WebKitUserScript *script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, NULL, NULL);
        g_free(source);
        webkit_user_content_manager_add_script(manager, script);
        webkit_user_script_unref(script);
        webkit_user_content_manager_register_script_message_handler(manager, "vktbench");
        g_signal_connect(manager, "script-message-received::vktbench", G_CALLBACK(on_mark), NULL);
    }
    g_signal_connect(manager, "script-message-with-reply-received::vkt", G_CALLBACK(on_call), NULL);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "vkt", NULL);

    WebKitWebView *view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", manager, NULL));
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), WINDOW_WIDTH, WINDOW_HEIGHT);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_uri(view, "bare://app/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
