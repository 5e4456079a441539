/*
 * Sends one request through http::send with the flavour's overall limit and gathers the answer in
 * memory through an append callback that refuses pieces past the body limit. Each transport
 * failure kind is then mapped to the rules' wording, and a success yields the status, the body and
 * a parsed Retry-After. exchange_rules keeps the two flavours as function-local statics, so the
 * references it returns stay valid for the whole run. retry_after_seconds reads only a plain count
 * of seconds; any other form gives nothing.
 */
#include "services/net/service_exchange.h"

#include <limits>

#include "core/expected.h"
#include "services/net/http_client.h"

namespace vkt::services {
namespace {

std::string too_large() {
    return "the answer is too large";
}
std::string broke_off() {
    return "the answer broke off";
}

}  // namespace

const ExchangeRules& exchange_rules(ServiceFlavour flavour) {
    static const ExchangeRules support{
        .overall_limit = std::chrono::seconds(60),
        .body_limit = 65536,
        .timed_out = "no answer within 60 s",
        .no_connection = "no connection to the VKT server",
        .other_failure = std::nullopt,
        .body_as_text = true,
    };
    static const ExchangeRules shares{
        .overall_limit = std::chrono::seconds(15),
        .body_limit = 262144,
        .timed_out = "no answer within 15 s",
        .no_connection = "no connection to the server",
        .other_failure = "no connection to the server",
        .body_as_text = false,
    };
    // Any flavour other than Support gets the shares rules.
    return flavour == ServiceFlavour::Support ? support : shares;
}

core::Expected<ServiceAnswer> service_exchange(const ServiceRequest& request, ServiceFlavour flavour) {
    return service_exchange(request, exchange_rules(flavour));
}

core::Expected<ServiceAnswer> service_exchange(const ServiceRequest& request, const ExchangeRules& rules) {
    http::Request outgoing{request.method, request.address,     request.headers,
                           request.body,   rules.overall_limit, {}};
    std::string body;
    auto append = [&body, &rules](std::string_view piece) -> std::optional<std::string> {
        // Subtracting instead of adding cannot overflow, because body.size() never exceeds
        // body_limit; e.g. with a limit of 65536 and 65000 bytes held, a 600-byte piece is refused
        // and a 536-byte one fits exactly.
        if (piece.size() > rules.body_limit - body.size()) return too_large();
        body.append(piece);
        return std::nullopt;
    };
    http::Result result = http::send(outgoing, append);
    // result.head is read below only when there is no failure.
    if (result.failure) {
        switch (result.failure->kind) {
            case http::FailureKind::TimedOut:
                return std::unexpected(rules.timed_out);
            case http::FailureKind::NoConnection:
                return std::unexpected(rules.no_connection);
            case http::FailureKind::Stopped:
                // A stopped transfer keeps the failure's own text rather than a flavour wording.
                return std::unexpected(result.failure->text);
            case http::FailureKind::BrokeOff:
                return std::unexpected(broke_off());
            case http::FailureKind::Setup:
            case http::FailureKind::Transport:
                // Setup and transport failures take other_failure when the flavour sets one
                // (shares); otherwise (support) the failure's own text goes back.
                return std::unexpected(rules.other_failure.value_or(result.failure->text));
        }
    }
    ServiceAnswer answer;
    answer.status = result.head->status;
    // Support bodies go through utf8_lossy so invalid UTF-8 is replaced; shares bodies stay byte
    // for byte and are parsed as JSON by their caller.
    answer.body = rules.body_as_text ? core::utf8_lossy(body) : std::move(body);
    if (auto value = result.head->header("Retry-After")) answer.retry_after = retry_after_seconds(*value);
    return answer;
}

std::optional<std::uint64_t> retry_after_seconds(std::string_view value) {
    // Tab is the only control character let through; e.g. "\t120 " trims to "120", while "12\n"
    // gives nothing.
    for (unsigned char c : value)
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::nullopt;
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // Only one leading "+" is dropped, so "+" alone becomes empty and gives nothing, and "++5"
    // fails on the second "+".
    if (value.starts_with('+')) value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    std::uint64_t seconds = 0;
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Checks that seconds * 10 + digit stays within the maximum before computing it; e.g.
        // 1844674407370955161 followed by 5 gives exactly the maximum, followed by 6 gives
        // nothing.
        if (seconds > (most - digit) / 10) return std::nullopt;
        seconds = seconds * 10 + digit;
    }
    return seconds;
}

}  // namespace vkt::services
