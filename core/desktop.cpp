/*
 * Desktop actions for a session with no desktop: a message box is logged, at error level only for
 * the kind "error", and opening a file fails.
 */
#include "core/desktop.h"

#include "core/logger.h"

namespace vkt::core {

void NoDesktop::message_box(const std::string& title, const std::string& message, const std::string& kind) {
    log::write(kind == "error" ? log::Level::Error : log::Level::Info, "vkt_configurator_lib::desktop",
               title + ": " + message);
}

Outcome<bool> NoDesktop::open_with_default_app(const std::string&) {
    return Outcome<bool>::error("There is no desktop to open it on");
}

}  // namespace vkt::core
