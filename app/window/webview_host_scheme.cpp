// Serving the embedded interface under vkt://app/ from memory, every file with the content security policy.
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "app/page_security/interface_files.h"
#include "app/window/webview_host.h"
#include "core/logger.h"

namespace vkt::core {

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
    const EmbeddedFile* file = webview::interface_file_for_address(uri);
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
