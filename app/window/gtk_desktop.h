// The desktop as GTK offers it: message boxes on the main window, the save dialog and the default opener.
// The core calls it from command threads; GTK may only be touched on the main thread, so such calls are
// carried over to the main loop and wait there for their answer.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/expected.h"
#include "services/desktop/desktop.h"

typedef struct _GtkWindow GtkWindow;  // NOLINT(bugprone-reserved-identifier): GTK's own tag

namespace vkt::core {

// Runs `work` on the main loop, after whatever was posted before it (posts from one thread keep their
// order). Safe from any thread; work posted after the loop has ended never runs.
void post_to_main_loop(std::function<void()> work);

class GtkDesktop : public Desktop {
  public:
    // On the main thread, after gtk_init.
    GtkDesktop();
    ~GtkDesktop() override;
    GtkDesktop(const GtkDesktop&) = delete;
    GtkDesktop& operator=(const GtkDesktop&) = delete;

    // The window that dialogs belong to; forgotten by itself when the window is destroyed.
    void set_window(GtkWindow* window);

    void message_box(const std::string& title, const std::string& message, const std::string& kind) override;
    core::Expected<bool> open_with_default_app(const std::string& uri) override;
    core::Expected<std::optional<std::string>> choose_save_path(const SaveDialogRequest& request) override;

    // Main thread only: shows the modal box and returns at once; `closed` runs when it is dismissed (or
    // destroyed with its window).
    void show_message(const std::string& title, const std::string& message, const std::string& kind,
                      std::function<void()> closed);
    // Main thread only.
    core::Expected<bool> open_now(const std::string& uri);
    // Main thread only: shows the save dialog and returns at once; `chosen` gets its answer.
    void show_save_dialog(const SaveDialogRequest& request,
                          std::function<void(core::Expected<std::optional<std::string>>)> chosen);

    // Once the main loop has ended nothing would ever answer a command thread that waits for it: this
    // releases those threads, and later calls return at once.
    void shut_down();

    struct Waiters;

    // Whether the calling thread is the window's, the one running the main loop, where `post_to_main_loop`
    // would only put off what could be done at once.
    bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  private:
    std::thread::id main_thread_;
    GtkWindow* window_ = nullptr;
    std::shared_ptr<Waiters> waiters_;
};

}  // namespace vkt::core
