/*
 * Lets the web view accept the self-signed certificate named by VKT_SERVER_CA, but only from the
 * host of the configured server address, and only when that address is https. It changes nothing
 * if the variable is unset or empty (silently), if the address is not https or has no host, or if
 * the file can't be read as a certificate; those last cases are logged.
 */
#include "app/window/webview_host_trust.h"

#include <cstdlib>
#include <string>

#include "core/logger.h"
#include "services/net/server.h"

namespace vkt::core {

void trust_server_certificate(WebKitWebContext* context) {
    const char* path = std::getenv("VKT_SERVER_CA");
    if (!path || !*path) return;
    std::string address = services::configured_server().base_address;
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    // An address that fails to parse or has no host leaves `host` empty, which the check below
    // turns into the logged refusal.
    std::string host = uri && g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
    bool https = uri && g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0;
    if (uri) g_uri_unref(uri);
    if (!https || host.empty()) {
        log::info("webview", "The window trusts no extra certificate: {} is not an https address", address);
        return;
    }
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_file(path, &error);
    if (!certificate) {
        log::warn("webview", "VKT_SERVER_CA names {}, which the window can't read as a certificate: {}", path,
                  error ? error->message : "unknown error");
        if (error) g_error_free(error);
        return;
    }
    // Only this certificate, only for this host; the errors policy stays WebKit's "fail" for everything else.
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, host.c_str());
    g_object_unref(certificate);
    log::info("webview", "The window trusts the certificate in {} for {} (set by VKT_SERVER_CA)", path, host);
}

}  // namespace vkt::core
