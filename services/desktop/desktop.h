// What the services need from the desktop. The window face implements it with GTK; the headless face
// answers without a desktop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/expected.h"

namespace vkt::core {

// What the save dialog offers: a file name, and one filter of these extensions (none: no filter).
struct SaveDialogRequest {
    std::string suggested_name;
    std::string filter_name;
    std::vector<std::string> extensions;  // without dots
};

struct WorkArea {
    int x = 0, y = 0, width = 0, height = 0;  // physical pixels
};

class Desktop {
  public:
    virtual ~Desktop() = default;
    // A modal message box; kind is "error", "warning" or "info".
    virtual void message_box(const std::string& title, const std::string& message,
                             const std::string& kind) = 0;
    // Opens an address or a file with the desktop's default application.
    virtual core::Expected<bool> open_with_default_app(const std::string& uri) = 0;
    // The desktop's own save dialog; waits for the user. The chosen path, nothing when they cancelled.
    virtual core::Expected<std::optional<std::string>> choose_save_path(const SaveDialogRequest& request) = 0;
};

// The headless face: no desktop, so nothing is shown and nothing is opened.
class NoDesktop : public Desktop {
  public:
    void message_box(const std::string& title, const std::string& message, const std::string& kind) override;
    core::Expected<bool> open_with_default_app(const std::string& uri) override;
    core::Expected<std::optional<std::string>> choose_save_path(const SaveDialogRequest& request) override;
};

}  // namespace vkt::core
