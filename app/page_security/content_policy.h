// The content security policy sent with every file of the interface.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vkt::core::webview {

// Own origin only for scripts, styles, fonts, images and frames; the page may connect to its own origin, the
// maker's web site, the configurator server, `server_from_environment` (VKT_SERVER_URL, when set) and the
// local machine. An address that is no plain http(s) origin adds nothing.
std::string content_security_policy(std::optional<std::string_view> server_from_environment);

}  // namespace vkt::core::webview
