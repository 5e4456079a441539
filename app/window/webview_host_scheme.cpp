// Serving the embedded interface under vkt://app/ from memory, every file with the content security policy.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/app_identity.h"
#include "core/logger.h"
#include "core/text.h"
#include "app/window/webview_host.h"
#include "embedded_files.h"
#include "services/net/server.h"

namespace vkt::core {
namespace webview {
namespace {

constexpr std::string_view kEntryFile = "index.html";

// Only what a host name or an address literal can hold: anything else could smuggle policy syntax in.
bool plain_host(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':';
    });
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

std::string content_security_policy() {
    std::vector<std::string> connect{"'self'", "ipc:"};
    auto add = [&connect](std::optional<std::string> origin) {
        if (origin && std::find(connect.begin(), connect.end(), *origin) == connect.end())
            connect.push_back(std::move(*origin));
    };
    add(web_origin(kMakerWebSite));
    add(web_origin(kServerBaseUrl));
    if (auto configured = services::configured_server(); configured.from_environment)
        add(web_origin(configured.base_address));
    for (const char* local :
         {"http://localhost:*", "http://127.0.0.1:*", "ws://localhost:*", "ws://127.0.0.1:*"})
        add(std::string(local));

    std::string connect_sources;
    for (const auto& source : connect) connect_sources += (connect_sources.empty() ? "" : " ") + source;
    return fmt::format(
        "default-src 'self'; base-uri 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
        "font-src 'self' data:; img-src 'self' data: blob:; connect-src {}; object-src 'none'; "
        "form-action 'none'; frame-ancestors 'none'",
        connect_sources);
}

const EmbeddedFile* interface_file(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return find_embedded_file(kEntryFile);
    if (const EmbeddedFile* file = find_embedded_file(path)) return file;
    // The interface routes on the client ("/dashboard/system"): such a path is a page, not a missing file.
    std::string_view last_segment = path.substr(path.find_last_of('/') + 1);
    if (last_segment.find('.') == std::string_view::npos) return find_embedded_file(kEntryFile);
    return nullptr;
}

}  // namespace webview

namespace {

void refuse(WebKitURISchemeRequest* request, const std::string& reason) {
    GError* error =
        g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST, reason.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

}  // namespace

void WebViewHost::serve_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* host = static_cast<WebViewHost*>(self);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (!parsed) {
        refuse(request, fmt::format("{} is not a valid address", uri));
        return;
    }
    std::string authority = g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
    std::string path = g_uri_get_path(parsed) ? g_uri_get_path(parsed) : "";
    g_uri_unref(parsed);

    const EmbeddedFile* file = authority == "app" ? webview::interface_file(path) : nullptr;
    if (!file) {
        log::warn("webview", "The interface has no file for {}", uri);
        refuse(request, fmt::format("The interface has no file for {}", uri));
        return;
    }

    // The files are static data of the program: the stream reads them in place.
    const auto size = static_cast<gsize>(std::size(file->bytes));
    GBytes* bytes = g_bytes_new_static(static_cast<const void*>(std::data(file->bytes)), size);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    std::string mime_type(file->mime_type);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, mime_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", mime_type.c_str());
    soup_message_headers_append(headers, "Content-Security-Policy", host->content_security_policy_.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace vkt::core
