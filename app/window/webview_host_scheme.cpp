// Serving the embedded interface under vkt://app/ from memory, every file with the content security policy.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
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

// Called when WebKit lets go of a served file's bytes: it has copied them into the page's process by then,
// and the program's own mapping of them is a second copy. The pages that hold nothing but this file are
// dropped from the process; they are read-only data of the program's file, so the kernel reads them in again
// from it should the file be served once more. A page shared with the neighbouring data stays.
void drop_served_pages(gpointer data) {
    const auto* file = static_cast<const EmbeddedFile*>(data);
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(std::data(file->bytes));
    const auto first = (begin + page - 1) / page * page;
    const auto last = (begin + std::size(file->bytes)) / page * page;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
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

    // The files are static data of the program: the stream reads them in place, with no copy made here.
    const auto size = static_cast<gsize>(std::size(file->bytes));
    GBytes* bytes = g_bytes_new_with_free_func(static_cast<const void*>(std::data(file->bytes)), size,
                                               &drop_served_pages, const_cast<EmbeddedFile*>(file));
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
