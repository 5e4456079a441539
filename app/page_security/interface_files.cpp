#include "app/page_security/interface_files.h"

#include <string>

#include <glib.h>

#include "app/page_security/addresses.h"

namespace vkt::core::webview {
namespace {

constexpr std::string_view kEntryFile = "index.html";
constexpr std::string_view kInterfaceHost = "app";

}  // namespace

const EmbeddedFile* interface_file(std::string_view path) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    if (path.empty()) return find_embedded_file(kEntryFile);
    if (const EmbeddedFile* file = find_embedded_file(path)) return file;
    // The interface routes on the client ("/dashboard/system"): such a path is a page, not a missing file.
    std::string_view last_segment = path.substr(path.find_last_of('/') + 1);
    // A missing "assets/app.js" has a dot and yields nullptr rather than the entry page.
    if (last_segment.find('.') == std::string_view::npos) return find_embedded_file(kEntryFile);
    return nullptr;
}

const EmbeddedFile* interface_file_for_address(std::string_view uri) {
    GUri* parsed = g_uri_parse(std::string(uri).c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return nullptr;
    std::string scheme = g_uri_get_scheme(parsed) ? g_uri_get_scheme(parsed) : "";
    std::string host = g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
    std::string path = g_uri_get_path(parsed) ? g_uri_get_path(parsed) : "";
    g_uri_unref(parsed);
    // Scheme and host are compared exactly, so only lowercase "vkt" and "app" reach the files.
    return scheme == kInterfaceScheme && host == kInterfaceHost ? interface_file(path) : nullptr;
}

}  // namespace vkt::core::webview
