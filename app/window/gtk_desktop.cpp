/*
 * Carries desktop requests from command threads onto the GTK main loop and, unless the caller is
 * already on the main thread, blocks it until the main-thread work reports an answer or the
 * desktop shuts down. post_to_main_loop boxes a callable on the heap for a one-shot GLib source
 * that deletes it through its destroy notify. run_on_main_and_wait pairs each call with a shared
 * Call record guarded by the shared Waiters mutex and condition variable; shut_down sets a flag
 * under that mutex so every waiter wakes with its fallback. Dialogs answer from GTK signal
 * handlers whose boxed callables are freed by the signal closures' destroy notifiers.
 */
#include "app/window/gtk_desktop.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include <gtk/gtk.h>

#include "core/expected.h"
#include "core/logger.h"

namespace vkt::core {

void post_to_main_loop(std::function<void()> work) {
    // The idle source owns this copy: the destroy notify below deletes it whether or not the work
    // ever ran.
    auto* boxed = new std::function<void()>(std::move(work));
    // Default priority rather than idle priority: answers must not wait behind a busy page's redraws.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            // Removing the source after one run makes each posted work run at most once.
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Held by shared pointer in the desktop and in every posted closure, so an answer that arrives
// late still locks a live mutex and condition variable.
struct GtkDesktop::Waiters {
    std::mutex mutex;
    std::condition_variable answered;
    // Only ever set, never cleared: once the desktop shuts down, every later wait returns its
    // fallback.
    bool shut_down = false;
};

namespace {

// Any other kind, an empty one included, shows as information.
GtkMessageType message_type(const std::string& kind) {
    if (kind == "error") return GTK_MESSAGE_ERROR;
    if (kind == "warning") return GTK_MESSAGE_WARNING;
    return GTK_MESSAGE_INFO;
}

const char* icon_name(GtkMessageType type) {
    switch (type) {
        case GTK_MESSAGE_ERROR:
            return "dialog-error";
        case GTK_MESSAGE_WARNING:
            return "dialog-warning";
        default:
            return "dialog-information";
    }
}

// GTK 3 message boxes no longer show the kind's icon by themselves (and the call that set one is
// deprecated): it goes into the row that holds the texts, in front of them.
void add_kind_icon(GtkWidget* dialog, GtkMessageType type) {
    // The parent of the message area is the row that holds the texts; if it is not a box, the
    // dialog simply keeps no icon.
    GtkWidget* row = gtk_widget_get_parent(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)));
    if (!GTK_IS_BOX(row)) return;
    GtkWidget* icon = gtk_image_new_from_icon_name(icon_name(type), GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(icon, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
    // pack_start alone would put the icon after the texts already packed; moving it to index 0
    // puts it in front of them.
    gtk_box_reorder_child(GTK_BOX(row), icon, 0);
    gtk_widget_show(icon);
    gtk_window_set_icon_name(GTK_WINDOW(dialog), icon_name(type));
}

// Runs `work` on the main loop and waits for it, unless the desktop shuts down first (then `fallback`).
template <typename T, typename Work>
T run_on_main_and_wait(const std::shared_ptr<GtkDesktop::Waiters>& waiters, Work work, T fallback) {
    // Both fields are written and read only under waiters->mutex.
    struct Call {
        bool done = false;
        std::optional<T> result;
    };
    auto call = std::make_shared<Call>();
    {
        std::lock_guard lock(waiters->mutex);
        // A desktop already shut down posts nothing and answers the fallback at once.
        if (waiters->shut_down) return fallback;
    }
    // The closure keeps waiters and call alive by shared pointer, so an answer given after the
    // caller has returned on shut down still writes into live objects.
    post_to_main_loop([waiters, call, work = std::move(work)]() mutable {
        // The answer may come long after `work` returns (a dialog answers when it is dismissed),
        // so the caller waits on `done`, not on the posted work having run.
        work([waiters, call](T result) {
            std::lock_guard lock(waiters->mutex);
            call->result.emplace(std::move(result));
            call->done = true;
            waiters->answered.notify_all();
        });
    });
    std::unique_lock lock(waiters->mutex);
    // Wakes for the answer or for shut down; when both hold, `done` wins and the real answer is
    // returned.
    waiters->answered.wait(lock, [&] { return call->done || waiters->shut_down; });
    return call->done ? std::move(*call->result) : fallback;
}

}  // namespace

// The constructing thread is taken as the main thread, which on_main_thread compares against.
GtkDesktop::GtkDesktop() : main_thread_(std::this_thread::get_id()), waiters_(std::make_shared<Waiters>()) {}

// Waiting command threads are released before the window's weak pointer is dropped.
GtkDesktop::~GtkDesktop() {
    shut_down();
    set_window(nullptr);
}

void GtkDesktop::set_window(GtkWindow* window) {
    // The weak pointer makes GObject null window_ when the window is finalized; it is removed
    // before switching so that the old window can no longer write into window_.
    if (window_) g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
    window_ = window;
    if (window_) g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
}

void GtkDesktop::shut_down() {
    std::lock_guard lock(waiters_->mutex);
    waiters_->shut_down = true;
    waiters_->answered.notify_all();
}

void GtkDesktop::show_message(const std::string& title, const std::string& message, const std::string& kind,
                              std::function<void()> closed) {
    GtkMessageType type = message_type(kind);
    // With no window left, window_ is null and the box is made without a parent.
    GtkWidget* dialog = gtk_message_dialog_new(
        window_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
        GTK_BUTTONS_OK, "%s", title.c_str());
    add_kind_icon(dialog, type);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    // Any response, the OK button or closing, destroys the box, which emits the "destroy" handled
    // below.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    // "destroy" rather than "response": a box destroyed with its window is closed too, and its caller waits.
    auto* boxed = new std::function<void()>(std::move(closed));
    g_signal_connect_data(
        dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
            auto* on_closed = static_cast<std::function<void()>*>(data);
            // exchange empties the callable before calling it, so a second emission calls nothing;
            // an empty `closed` is skipped.
            if (*on_closed) std::exchange(*on_closed, nullptr)();
        }),
        boxed, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
        static_cast<GConnectFlags>(0));
    gtk_widget_show(dialog);
}

core::Expected<bool> GtkDesktop::open_now(const std::string& uri) {
    GError* error = nullptr;
    if (!gtk_show_uri_on_window(window_, uri.c_str(), GDK_CURRENT_TIME, &error)) {
        // A fixed text stands in when GTK reports failure without an error.
        std::string text = error ? error->message : "The address could not be opened";
        g_clear_error(&error);
        return std::unexpected(std::move(text));
    }
    return true;
}

namespace {

using SavePathAnswer = std::function<void(core::Expected<std::optional<std::string>>)>;

core::Expected<std::optional<std::string>> chosen_path(GtkFileChooserNative* dialog, gint response) {
    // Cancelling or closing answers an empty optional, not an error; only an accepted choice
    // without a local file is an error.
    if (response != GTK_RESPONSE_ACCEPT) return std::optional<std::string>();
    gchar* filename = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (!filename) return std::unexpected("The chosen place is not a local file");
    std::string path = filename;
    g_free(filename);
    return std::optional<std::string>(std::move(path));
}

}  // namespace

void GtkDesktop::show_save_dialog(const SaveDialogRequest& request, SavePathAnswer chosen) {
    // The native dialog is the desktop portal's where there is one, so sandboxed desktops get their own.
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new("Save File", window_, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), request.suggested_name.c_str());
    if (!request.extensions.empty()) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, request.filter_name.c_str());
        for (const auto& extension : request.extensions)
            gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);  // takes the filter
    }
    // Freed by the handler's destroy notify; the dialog itself is released in the response
    // handler, so it lives until the user answers.
    auto* boxed = new SavePathAnswer(std::move(chosen));
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkNativeDialog* native, gint response, gpointer data) {
            auto* answer = static_cast<SavePathAnswer*>(data);
            if (*answer)
                std::exchange(*answer, nullptr)(chosen_path(GTK_FILE_CHOOSER_NATIVE(native), response));
            // Drops the reference taken by gtk_file_chooser_native_new, once the answer has gone
            // out.
            g_object_unref(native);
        }),
        boxed, [](gpointer data, GClosure*) { delete static_cast<SavePathAnswer*>(data); },
        static_cast<GConnectFlags>(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

core::Expected<std::optional<std::string>> GtkDesktop::choose_save_path(const SaveDialogRequest& request) {
    using Answer = core::Expected<std::optional<std::string>>;
    if (on_main_thread()) {
        // Only a command thread can wait for the user without stalling the window the dialog sits on.
        return std::unexpected("The save dialog cannot wait on the window's own thread");
    }
    // `request` is copied into the closure, so the dialog reads it on the main thread after this
    // frame would otherwise be gone.
    return run_on_main_and_wait<Answer>(
        waiters_,
        [this, request](std::function<void(Answer)> answer) { show_save_dialog(request, std::move(answer)); },
        std::unexpected("The program is closing"));
}

void GtkDesktop::message_box(const std::string& title, const std::string& message, const std::string& kind) {
    if (on_main_thread()) {
        // Waiting here would stall the window the box sits on; the box is modal all the same.
        show_message(title, message, kind, nullptr);
        return;
    }
    // Only the wait matters here: the answer, or false on shut down, is discarded.
    run_on_main_and_wait<bool>(
        waiters_,
        [this, title, message, kind](const std::function<void(bool)>& answer) {
            // The box answers true when dismissed or destroyed with its window, which is when this
            // command thread is released.
            show_message(title, message, kind, [answer] { answer(true); });
        },
        false);
}

core::Expected<bool> GtkDesktop::open_with_default_app(const std::string& uri) {
    // On the main thread the address is opened directly; elsewhere open_now runs on the main loop
    // and answers within the same posted work.
    if (on_main_thread()) return open_now(uri);
    return run_on_main_and_wait<core::Expected<bool>>(
        waiters_,
        [this, uri](const std::function<void(core::Expected<bool>)>& answer) { answer(open_now(uri)); },
        std::unexpected("The program is closing"));
}

}  // namespace vkt::core
