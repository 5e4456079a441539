/*
 * Decides what the window does with an address. web_origin runs an address through GLib's URI
 * parser and keeps only a lowercased http(s) scheme, a plain host and an explicit port;
 * is_interface_address matches the interface origin as text. navigation_for shows interface pages
 * in place and sends web and mail addresses to the desktop.
 */
#include "app/page_security/addresses.h"

#include <algorithm>
#include <cctype>

#include <glib.h>

#include "core/text.h"

namespace vkt::core::webview {
namespace {

// Only what a host name or an address literal can hold: anything else could smuggle policy syntax into the
// content security policy that names the origin.
bool plain_host(std::string_view host) {
    // The colon admits IPv6 literals, which GUri returns without brackets; an empty host is
    // refused.
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':';
    });
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equal_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::optional<std::string> web_origin(std::string_view url) {
    GUri* parsed = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return std::nullopt;
    std::string scheme = ascii_lower(g_uri_get_scheme(parsed) ? g_uri_get_scheme(parsed) : "");
    std::string host = ascii_lower(g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "");
    int port = g_uri_get_port(parsed);
    g_uri_unref(parsed);
    if ((scheme != "http" && scheme != "https") || !plain_host(host)) return std::nullopt;
    // GUri hands IPv6 literals back without their brackets.
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    std::string origin = scheme + "://" + host;
    if (port > 0) origin += ":" + std::to_string(port);
    return origin;
}

bool is_interface_address(std::string_view uri) {
    std::string_view origin = kInterfaceOrigin;
    if (uri.substr(0, origin.size()) != origin) return false;
    std::string_view rest = uri.substr(origin.size());
    return rest.empty() || rest.front() == '/';
}

bool opens_outside(std::string_view uri) {
    return web_origin(uri).has_value() || starts_with_ignoring_case(uri, "mailto:");
}

Navigation navigation_for(std::string_view uri, bool new_window) {
    // An interface address asked for in a new window is neither a web nor a mail address, so it
    // ends as Refuse.
    if (!new_window && is_interface_address(uri)) return Navigation::Show;
    return opens_outside(uri) ? Navigation::OpenOutside : Navigation::Refuse;
}

}  // namespace vkt::core::webview
