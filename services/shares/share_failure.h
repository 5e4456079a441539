// The one error value of the share commands, and what a refusing answer of the share service means. Pure, so
// that the status rules can be checked by themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace vkt::services {

// The most of the server's own message that reaches the user, in characters.
inline constexpr std::size_t kServerMessageCharacters = 200;
// Seconds to wait after a 429 that gives no plain number.
inline constexpr std::uint64_t kDefaultRetryAfterSeconds = 60;

struct ShareFailure {
    std::string kind;  // "notFound", "rateLimited", "refused" or "failed"
    std::string message;
    std::optional<std::uint64_t> retry_after;  // seconds; only for "rateLimited"

    static ShareFailure failed(std::string message) { return {"failed", std::move(message), std::nullopt}; }
    static ShareFailure not_found(std::string message) {
        return {"notFound", std::move(message), std::nullopt};
    }
};

// {"kind", "message", "retryAfter"}, in this order, null where empty.
Json share_failure_json(const ShareFailure& failure);

// The `error.message` of a refusal's JSON body, cut to its first 200 characters; nothing when the body has
// none.
std::optional<std::string> server_message(std::string_view body);

// The failure a status outside 200 to 299 means: 404 not found, 429 rate limited (Retry-After or 60 s), other
// 4xx refused (each with the server's message when it gives one), anything else failed with the status.
ShareFailure failure_for_status(long status, std::string_view body, std::optional<std::uint64_t> retry_after);

}  // namespace vkt::services
