/*
 * Builds the policy string: a fixed set of directives in which only connect-src varies, gathered
 * from the page's own origin, the maker's site, the server, an optional environment server and
 * local ports.
 */
#include "app/page_security/content_policy.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "app/page_security/addresses.h"
#include "core/app_identity.h"

namespace vkt::core::webview {

std::string content_security_policy(std::optional<std::string_view> server_from_environment) {
    std::vector<std::string> connect{"'self'", "ipc:"};
    auto add = [&connect](std::optional<std::string> origin) {
        // Origins that fail web_origin add nothing, and one already listed is not added twice, so
        // an environment server equal to the built-in one appears once.
        if (origin && std::find(connect.begin(), connect.end(), *origin) == connect.end())
            connect.push_back(std::move(*origin));
    };
    add(web_origin(kMakerWebSite));
    add(web_origin(kServerBaseUrl));
    if (server_from_environment) add(web_origin(*server_from_environment));
    for (const char* local :
         {"http://localhost:*", "http://127.0.0.1:*", "ws://localhost:*", "ws://127.0.0.1:*"})
        add(std::string(local));

    std::string connect_sources;
    // Joins the sources with single spaces, none leading.
    for (const auto& source : connect) connect_sources += (connect_sources.empty() ? "" : " ") + source;
    return fmt::format(
        "default-src 'self'; base-uri 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
        "font-src 'self' data:; img-src 'self' data: blob:; connect-src {}; object-src 'none'; "
        "form-action 'none'; frame-ancestors 'none'",
        connect_sources);
}

}  // namespace vkt::core::webview
