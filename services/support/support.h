// Support diagnostics: the upload the interface built goes to the maker's support service, which answers
// with a support code and a delete key; the user may delete the upload before it expires. The core checks
// the size and the JSON form, puts in the statistics installation id only under consent, and hands the
// service's answer back as it came (the interface words refusals).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "core/json.h"
#include "services/net/service_exchange.h"

namespace vkt::services {

class ServerState;
class StatsState;

inline constexpr std::size_t kDiagnosticsLimitBytes = 2621440;

// Whether this build has a server to send diagnostics to.
bool support_available();

// The server's base address for the support service. Errors: "This build doesn't send diagnostics", "no VKT
// server is configured", "not sending to {url} (HTTPS only)".
core::Expected<std::string> support_endpoint(ServerState& server);

// The upload as it is sent: a JSON object of at most 2621440 bytes before and after its `installId` is
// replaced by `install_id` (or removed without one). Errors: "the diagnostics are over {limit} bytes", "the
// diagnostics aren't valid JSON: {parser message}", "the diagnostics aren't a JSON object".
core::Expected<std::string> prepared_diagnostics(std::string_view body,
                                                 const std::optional<std::string>& install_id);

// The service reply: {"status", "body", "retryAfter"}.
Json service_reply_json(const ServiceAnswer& answer);

// Uploads the diagnostics, with the installation id only under consent (`stats`, null without statistics);
// any answer is the reply. Errors: the endpoint's and prepared_diagnostics' texts, and the support flavour's
// transport failures.
core::Expected<Json> support_send(ServerState& server, StatsState* stats, std::string_view body);

// Deletes an upload; any answer is the reply. Errors: "{code} isn't a support code", "That delete key can't
// be sent: it must be 1 to 1024 visible ASCII characters", the endpoint's texts and transport failures.
core::Expected<Json> support_delete(ServerState& server, const std::string& code,
                                    const std::string& delete_key);

}  // namespace vkt::services
