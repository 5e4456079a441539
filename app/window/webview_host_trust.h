// The web view talks to the configurator server itself (Mechanical Setup). A development or demo server with
// a self-signed certificate (VKT_SERVER_CA) is trusted by the web view as by the core: that certificate, for
// the host of VKT_SERVER_URL only.
#pragma once

#include <webkit2/webkit2.h>

namespace vkt::core {

// When VKT_SERVER_CA names a PEM certificate and the server address is https, lets `context` accept exactly
// that certificate from that address's host; every other certificate error stays an error. Logged either way.
void trust_server_certificate(WebKitWebContext* context);

}  // namespace vkt::core
