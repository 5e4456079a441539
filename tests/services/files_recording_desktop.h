// A desktop that answers as the test says and remembers what it was asked.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/expected.h"
#include "services/desktop/desktop.h"

namespace vkt::testing {

// Answers each open or save request with the value preset in open_answer or save_answer, and
// appends the request to opened or dialogs so tests can check what was asked.
class RecordingDesktop : public core::Desktop {
  public:
    using SaveAnswer = core::Expected<std::optional<std::string>>;

    void message_box(const std::string&, const std::string&, const std::string&) override {}
    core::Expected<bool> open_with_default_app(const std::string& uri) override {
        // Records under the mutex so that a request arriving on another thread does not race.
        std::lock_guard lock(mutex_);
        opened.push_back(uri);
        return open_answer;
    }
    SaveAnswer choose_save_path(const core::SaveDialogRequest& request) override {
        std::lock_guard lock(mutex_);
        dialogs.push_back(request);
        return save_answer;
    }

    core::Expected<bool> open_answer = true;
    // An empty optional by default, which save_file treats as a cancelled dialog.
    SaveAnswer save_answer = std::optional<std::string>();
    std::vector<std::string> opened;
    std::vector<core::SaveDialogRequest> dialogs;

  private:
    std::mutex mutex_;
};

}  // namespace vkt::testing
