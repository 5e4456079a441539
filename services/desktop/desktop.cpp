#include "services/desktop/desktop.h"

#include "core/expected.h"
#include "core/logger.h"

namespace vkt::core {

void NoDesktop::message_box(const std::string& title, const std::string& message, const std::string& kind) {
    log::write(kind == "error" ? log::Level::Error : log::Level::Info, "vkt_configurator_lib::desktop",
               title + ": " + message);
}

core::Expected<bool> NoDesktop::open_with_default_app(const std::string&) {
    return std::unexpected("There is no desktop to open it on");
}

// A script that saves a file has no one to ask where; failing says so, where a silent cancel would not.
core::Expected<std::optional<std::string>> NoDesktop::choose_save_path(const SaveDialogRequest&) {
    return std::unexpected("There is no desktop to show the save dialog on");
}

}  // namespace vkt::core
