/*
 * Picks the server's base URL from VKT_SERVER_URL when it is set and non-empty, otherwise from the
 * built-in address, and trims both the same way.
 */
#include "core/server_address.h"

#include <cstdlib>

#include "core/app_identity.h"
#include "core/logger.h"

namespace vkt::core {
namespace {

std::string trimmed(std::string text) {
    const char* blanks = " \t\r\n\f\v";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    // For example, "  a/b//\n" becomes "a/b"; a text of blanks alone becomes empty, which
    // log_server_address() reports as no server.
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

ServerAddress server_address() {
    if (const char* override_url = std::getenv("VKT_SERVER_URL"); override_url && *override_url)
        return {trimmed(override_url), true};
    return {trimmed(std::string(kServerBaseUrl)), false};
}

void log_server_address() {
    auto address = server_address();
    if (address.base_url.empty()) {
        log::info("server", "VKT server: This build has no VKT server configured");
        return;
    }
    // The doubled braces are fmt's escape for literal braces.
    log::info("server", "VKT server: ServerInfo {{ url: Some(\"{}\"), kind: \"remote\", problem: None }}{}",
              address.base_url, address.from_environment ? " (set by VKT_SERVER_URL)" : "");
}

}  // namespace vkt::core
