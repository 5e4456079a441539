/*
 * Support diagnostics are checked and sent here. support_endpoint needs both the build's server
 * and the run's address, and that address must pass address_allowed; prepared_diagnostics limits
 * the size, requires a JSON object and replaces any installId with the consented one. support_send
 * and support_delete then go through service_exchange with the Support flavour and turn every HTTP
 * answer, whatever its status, into the reply via service_reply_json; only a refused check or a
 * transport failure becomes an error. The status only chooses between an info and a warning log
 * line.
 */
#include "services/support/support.h"

#include <fmt/format.h>

#include "core/expected.h"
#include "core/json_parse.h"
#include "core/logger.h"
#include "services/net/server.h"
#include "services/net/url.h"
#include "services/shares/service_codes.h"
#include "services/stats/usage_stats_hooks.h"

namespace vkt::services {
namespace {

using Reply = core::Expected<Json>;

constexpr std::string_view kModule = "support";

std::string no_diagnostics_in_build() {
    return "This build doesn't send diagnostics";
}
std::string no_server() {
    return "no VKT server is configured";
}
std::string not_sending_to(std::string_view url) {
    return fmt::format("not sending to {} (HTTPS only)", url);
}
std::string too_large() {
    return fmt::format("the diagnostics are over {} bytes", kDiagnosticsLimitBytes);
}
std::string not_json(std::string_view parser_message) {
    return fmt::format("the diagnostics aren't valid JSON: {}", parser_message);
}
std::string not_an_object() {
    return "the diagnostics aren't a JSON object";
}
std::string not_a_support_code(std::string_view code) {
    return fmt::format("{} isn't a support code", code);
}
std::string not_a_delete_key() {
    return "That delete key can't be sent: it must be 1 to 1024 visible ASCII characters";
}

bool accepted_deletion(long status) {
    // Any 2xx or a 404 is logged as deleted; everything else is logged as a warning.
    return (status >= 200 && status <= 299) || status == 404;
}

}  // namespace

bool support_available() {
    // The build's configured address; the run's own address is checked separately in
    // support_endpoint.
    return !configured_server().base_address.empty();
}

core::Expected<std::string> support_endpoint(ServerState& server) {
    if (!support_available()) return std::unexpected(no_diagnostics_in_build());
    auto url = server.address();
    if (!url) return std::unexpected(no_server());
    // A refused address comes back with the "HTTPS only" text.
    if (!address_allowed(*url)) return std::unexpected(not_sending_to(*url));
    return *url;
}

core::Expected<std::string> prepared_diagnostics(std::string_view body,
                                                 const std::optional<std::string>& install_id) {
    // The raw size is checked before parsing, so an oversized body is never parsed.
    if (body.size() > kDiagnosticsLimitBytes) return std::unexpected(too_large());
    auto parsed = core::parse_json(body);
    if (!parsed) return std::unexpected(not_json(parsed.error()));
    if (!parsed->is_object()) return std::unexpected(not_an_object());
    // Only the program puts in the installation id, and only under consent.
    parsed->erase("installId");
    if (install_id) (*parsed)["installId"] = *install_id;
    std::string upload = parsed->dump();
    // Checked again because the added id and the re-serialised form can grow the text; a body
    // exactly at the limit plus an id goes over.
    if (upload.size() > kDiagnosticsLimitBytes) return std::unexpected(too_large());
    return upload;
}

Json service_reply_json(const ServiceAnswer& answer) {
    Json reply = Json::object();
    reply["status"] = answer.status;
    reply["body"] = answer.body;
    reply["retryAfter"] = answer.retry_after ? Json(*answer.retry_after) : Json(nullptr);
    return reply;
}

Reply support_send(ServerState& server, StatsState* stats, std::string_view body) {
    auto base = support_endpoint(server);
    if (!base) return std::unexpected(base.error());
    // consented_install_id answers nothing when stats is null or consent is off.
    auto upload = prepared_diagnostics(body, consented_install_id(stats));
    if (!upload) return std::unexpected(upload.error());
    auto answer = service_exchange({"POST",
                                    address_with_path(*base, "/support/uploads"),
                                    {{"Content-Type", "application/json"}},
                                    std::move(*upload)},
                                   ServiceFlavour::Support);
    // Only a transport failure is an error; any HTTP answer goes on to the reply.
    if (!answer) {
        core::log::warn(kModule, "Diagnostics not sent: {}", answer.error());
        return std::unexpected(answer.error());
    }
    // Only 201 is logged as sent; any other status is still handed back as the reply.
    if (answer->status == 201)
        core::log::info(kModule, "Diagnostics sent");
    else
        core::log::warn(kModule, "Diagnostics not sent: the server answered {}", answer->status);
    return service_reply_json(*answer);
}

Reply support_delete(ServerState& server, const std::string& code, const std::string& delete_key) {
    // The code becomes part of the URL path, so it is checked before the request is built.
    if (!is_support_code(code)) return std::unexpected(not_a_support_code(code));
    // The key travels as a header value: a line break in it would add headers of its own.
    if (!is_support_delete_key(delete_key)) return std::unexpected(not_a_delete_key());
    auto base = support_endpoint(server);
    if (!base) return std::unexpected(base.error());
    auto answer = service_exchange({"DELETE",
                                    address_with_path(*base, "/support/uploads/" + code),
                                    {{"X-VKT-Delete-Key", delete_key}},
                                    std::nullopt},
                                   ServiceFlavour::Support);
    if (!answer) {
        core::log::warn(kModule, "Diagnostics {} not deleted: {}", code, answer.error());
        return std::unexpected(answer.error());
    }
    if (accepted_deletion(answer->status))
        core::log::info(kModule, "Diagnostics {} deleted", code);
    else
        core::log::warn(kModule, "Diagnostics {} not deleted: the server answered {}", code, answer->status);
    return service_reply_json(*answer);
}

}  // namespace vkt::services
