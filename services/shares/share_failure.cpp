/*
 * Turns a share answer outside 2xx into a ShareFailure, preferring the server's own error.message
 * when the body carries one, and renders failures as the JSON object the interface receives.
 */
#include "services/shares/share_failure.h"

#include <fmt/format.h>

#include "core/json_parse.h"
#include "core/utf8.h"

namespace vkt::services {
namespace {

std::string answered(long status) {
    return fmt::format("the server answered {}", status);
}

}  // namespace

Json share_failure_json(const ShareFailure& failure) {
    Json out = Json::object();
    out["kind"] = failure.kind;
    out["message"] = failure.message;
    // retryAfter is written as null rather than left out, so the key is always present.
    out["retryAfter"] = failure.retry_after ? Json(*failure.retry_after) : Json(nullptr);
    return out;
}

std::optional<std::string> server_message(std::string_view body) {
    auto document = core::parse_json(body);
    if (!document || !document->is_object()) return std::nullopt;
    const Json& parsed = *document;
    auto error = parsed.find("error");
    if (error == parsed.end() || !error->is_object()) return std::nullopt;
    auto message = error->find("message");
    if (message == error->end() || !message->is_string()) return std::nullopt;
    // Cutting decoded code points rather than bytes keeps multi-byte characters whole; a
    // 300-character message keeps its first 200.
    return core::encode_utf8(
        core::decode_utf8(message->get<std::string>()).substr(0, kServerMessageCharacters));
}

ShareFailure failure_for_status(long status, std::string_view body,
                                std::optional<std::uint64_t> retry_after) {
    auto message_or = [&](std::string fallback) {
        // The body is parsed only in the branches that call this, so the final "failed" case never
        // reads it.
        return server_message(body).value_or(std::move(fallback));
    };
    if (status == 404)
        return {"notFound", message_or("This code doesn't exist or has expired"), std::nullopt};
    if (status == 429)
        return {"rateLimited", message_or("Too many requests"),
                retry_after.value_or(kDefaultRetryAfterSeconds)};
    if (status >= 400 && status <= 499) return {"refused", message_or(answered(status)), std::nullopt};
    // Every status outside 4xx, including 1xx, 3xx and 5xx, becomes "failed" with the bare status
    // and ignores the body.
    return ShareFailure::failed(answered(status));
}

}  // namespace vkt::services
