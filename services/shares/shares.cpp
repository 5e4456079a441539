/*
 * Carries out the share commands create, open and delete. Each first checks the form of its
 * inputs, then finds an https share endpoint and sends one exchange with the shares rules through
 * send, which folds exchange errors and statuses outside 2xx into a ShareFailure. The command
 * answers either the parsed JSON body or that failure as a JSON object. Only codes and keys in
 * their exact forms reach a path or header.
 */
#include "services/shares/shares.h"

#include <variant>

#include "core/app_identity.h"
#include "core/json_parse.h"
#include "core/logger.h"
#include "services/net/server.h"
#include "services/net/service_exchange.h"
#include "services/net/url.h"
#include "services/shares/service_codes.h"
#include "services/shares/share_failure.h"
#include "services/stats/usage_stats_hooks.h"

namespace vkt::services {
namespace {

using core::CommandResult;

constexpr std::string_view kModule = "shares";

std::string no_share_server() {
    return "this app has no VKT server for shared codes";
}
std::string unknown_kind() {
    return "unknown kind";
}
std::string not_json() {
    return "the answer isn't JSON";
}
std::string not_a_share_code() {
    return "That isn't a share code.";
}
std::string not_our_code() {
    return "not a code this app made";
}

bool is_share_kind(const std::string& kind) {
    return kind == "mechanical-setup" || kind == "profile";
}

// failure_object carries the structured failure, so the interface can read kind and retryAfter.
CommandResult fail(const ShareFailure& failure) {
    return CommandResult::failure_object(share_failure_json(failure));
}

// A 2xx answer, or the share failure of the exchange or of the status.
std::variant<ServiceAnswer, ShareFailure> send(const ServiceRequest& request) {
    auto answer = service_exchange(request, ServiceFlavour::Shares);
    // Every exchange error becomes kind "failed" with the exchange's own text.
    if (!answer) return ShareFailure::failed(answer.error());
    if (answer->status < 200 || answer->status > 299)
        return failure_for_status(answer->status, answer->body, answer->retry_after);
    return std::move(*answer);
}

CommandResult json_answer(const ServiceAnswer& answer) {
    auto parsed = core::parse_json(answer.body);
    // A 2xx body that is not JSON is still a failure.
    if (!parsed) return fail(ShareFailure::failed(not_json()));
    return CommandResult::success(std::move(*parsed));
}

std::string share_address(const std::string& base, std::string_view code) {
    // Both callers check the code with is_share_code first, so it cannot add path segments or a
    // query.
    return address_with_path(base, "/shares/" + std::string(code));
}

Json create_body(const ShareDraft& draft, const std::optional<std::string>& install_id) {
    Json body = Json::object();
    body["kind"] = draft.kind;
    body["name"] = draft.name;
    body["content"] = draft.content;
    body["appVersion"] = core::kVersion;
    if (draft.pedal) body["pedal"] = *draft.pedal;
    // installId is sent only when consented_install_id returns one; otherwise the key is absent.
    if (install_id) body["installId"] = *install_id;
    return body;
}

}  // namespace

std::optional<std::string> share_endpoint(ServerState& server) {
    // The configured base address is read again here: an empty one disables sharing even when the
    // state holds an address.
    if (configured_server().base_address.empty()) return std::nullopt;
    auto url = server.address();
    // https is required even though address_allowed also admits local http, so a local http server
    // gets no sharing.
    if (!url || !url->starts_with("https://") || !address_allowed(*url)) return std::nullopt;
    return url;
}

CommandResult share_create(ServerState& server, StatsState* stats, const ShareDraft& draft) {
    if (!is_share_kind(draft.kind)) return fail(ShareFailure::failed(unknown_kind()));
    auto base = share_endpoint(server);
    if (!base) return fail(ShareFailure::failed(no_share_server()));
    Json body = create_body(draft, consented_install_id(stats));
    auto answer = send(
        {"POST", address_with_path(*base, "/shares"), {{"Content-Type", "application/json"}}, body.dump()});
    if (auto* failure = std::get_if<ShareFailure>(&answer)) {
        // Failures are logged with their kind and message; the draft's name and content never
        // reach the log.
        core::log::warn(kModule, "Sharing a {}: {} ({})", draft.kind, failure->message, failure->kind);
        return fail(*failure);
    }
    core::log::info(kModule, "Shared a {} as a code", draft.kind);
    return json_answer(std::get<ServiceAnswer>(answer));
}

CommandResult share_open(ServerState& server, const std::string& code) {
    // A malformed code answers notFound, the same kind as a code the server does not know.
    if (!is_share_code(code)) return fail(ShareFailure::not_found(not_a_share_code()));
    auto base = share_endpoint(server);
    if (!base) return fail(ShareFailure::failed(no_share_server()));
    auto answer = send({"GET", share_address(*base, code), {}, std::nullopt});
    if (auto* failure = std::get_if<ShareFailure>(&answer)) return fail(*failure);
    return json_answer(std::get<ServiceAnswer>(answer));
}

CommandResult share_delete(ServerState& server, const std::string& code, const std::string& delete_key) {
    if (!is_share_code(code) || !is_share_delete_key(delete_key))
        return fail(ShareFailure::failed(not_our_code()));
    auto base = share_endpoint(server);
    if (!base) return fail(ShareFailure::failed(no_share_server()));
    auto answer = send({"DELETE", share_address(*base, code), {{"X-Delete-Key", delete_key}}, std::nullopt});
    auto* failure = std::get_if<ShareFailure>(&answer);
    // A share that is already gone is as good as deleted.
    if (failure && failure->kind != "notFound") return fail(*failure);
    // A successful delete answers null.
    return CommandResult::success(nullptr);
}

}  // namespace vkt::services
