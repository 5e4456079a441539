/*
 * Decides once which server the program talks to and offers downloads from it under fixed rules.
 * The configured base address (environment first, then the built-in one) is normalized into a
 * ServerInfo that ServerState keeps behind a lock; the first fill wins, and readers either take it
 * as it stands or poll until it appears. Downloads pass address_allowed, then follow redirects hop
 * by hop through http::send, each hop checked again, all under one deadline and one byte limit.
 * Errors come back as readable text.
 */
#include "services/net/server.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "core/app_identity.h"
#include "core/expected.h"
#include "core/guarded.h"
#include "core/logger.h"
#include "core/text.h"
#include "services/net/http_client.h"
#include "services/net/url.h"

namespace vkt::services {
namespace {

constexpr std::string_view kModule = "server";
// The first request plus at most four redirects.
constexpr int kMostRequestsInChain = 5;

std::string no_server_problem() {
    return "This build has no VKT server configured";
}
std::string still_starting() {
    return "The built-in server is still starting";
}

std::string refused_address(std::string_view address) {
    return fmt::format("Refusing to download from {} (HTTPS only)", address);
}
std::string could_not_start(std::string_view error) {
    return fmt::format("Could not start the download: {}", error);
}
std::string could_not_reach(std::string_view address, std::string_view error) {
    return fmt::format("Could not reach {}: {}", address, error);
}
std::string answered(std::string_view address, long status) {
    return fmt::format("{} answered {}", address, http::status_text(status));
}
std::string sent_too_much(std::string_view address, std::size_t limit) {
    return fmt::format("{} sent more than the expected {} bytes", address, limit);
}
std::string broke_off(std::string_view address, std::string_view error) {
    return fmt::format("The download from {} broke off: {}", address, error);
}

std::string normalized_base_address(std::string_view text) {
    text = core::trim(text);
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return std::string(text);
}

// An empty address gives kind "none" with a problem and no url; otherwise kind "remote".
ServerInfo info_for(std::string_view base_address) {
    std::string url = normalized_base_address(base_address);
    if (url.empty()) return ServerInfo{std::nullopt, "none", no_server_problem()};
    return ServerInfo{std::move(url), "remote", std::nullopt};
}

std::string debug_quoted(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += fmt::format("\\u{{{:x}}}", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Example: Some("x") for a value, None for nothing.
std::string optional_notation(const std::optional<std::string>& value) {
    return value ? fmt::format("Some({})", debug_quoted(*value)) : "None";
}

}  // namespace

// Missing url or problem become JSON null rather than absent keys.
Json server_info_json(const ServerInfo& info) {
    Json out = Json::object();
    out["url"] = info.url ? Json(*info.url) : Json(nullptr);
    out["kind"] = info.kind;
    out["problem"] = info.problem ? Json(*info.problem) : Json(nullptr);
    return out;
}

std::string debug_notation(const ServerInfo& info) {
    return fmt::format("ServerInfo {{ url: {}, kind: {}, problem: {} }}", optional_notation(info.url),
                       debug_quoted(info.kind), optional_notation(info.problem));
}

// A non-empty VKT_SERVER_URL wins over the built-in address; both are normalized the same way.
ConfiguredServer configured_server() {
    if (const char* from_environment = std::getenv("VKT_SERVER_URL"); from_environment && *from_environment)
        return {normalized_base_address(from_environment), true};
    return {normalized_base_address(core::kServerBaseUrl), false};
}

// Unset or empty does nothing; otherwise the outcome is logged either way.
void trust_certificate_from_environment() {
    const char* path = std::getenv("VKT_SERVER_CA");
    if (!path || !*path) return;
    if (http::trust_extra_certificate(path))
        core::log::info(kModule, "Also trusting the certificate in {} (set by VKT_SERVER_CA)", path);
    else
        core::log::warn(kModule, "VKT_SERVER_CA names {}, which holds no certificate; it is not trusted",
                        path);
}

void ServerState::fill(std::string_view base_address) {
    fill(ConfiguredServer{std::string(base_address), false});
}

// Only the first fill sets and logs the record; later fills, and fills whose lock fails, change
// nothing.
void ServerState::fill(const ConfiguredServer& configured) {
    auto access = info_.lock();
    if (!access) return;
    std::optional<ServerInfo>& record = **access;
    if (record) return;
    record = info_for(configured.base_address);
    core::log::info(kModule, "VKT server: {}{}", debug_notation(*record),
                    configured.from_environment ? " (set by VKT_SERVER_URL)" : "");
}

// Nothing both before the first fill and when the lock fails.
std::optional<ServerInfo> ServerState::info() {
    auto access = info_.lock();
    if (!access) return std::nullopt;
    return **access;
}

std::optional<std::string> ServerState::address() {
    auto access = info_.lock();
    if (!access) return std::nullopt;
    const std::optional<ServerInfo>& record = **access;
    return record ? record->url : std::nullopt;
}

// The lock is released before each sleep so that fill can run meanwhile; a record present at the
// first check is returned even with a zero limit, and with limit 1000 ms and step 100 ms it checks
// about ten times.
core::Expected<ServerInfo> ServerState::wait_for_info(std::chrono::milliseconds limit,
                                                      std::chrono::milliseconds step) {
    const auto began = std::chrono::steady_clock::now();
    for (;;) {
        {
            auto access = info_.lock();
            if (!access) return std::unexpected(core::failed_to_lock_state());
            if (const std::optional<ServerInfo>& record = **access) return *record;
            if (std::chrono::steady_clock::now() - began >= limit) return std::unexpected(still_starting());
        }
        std::this_thread::sleep_for(step);
    }
}

bool address_allowed(std::string_view address) {
    auto url = Url::parse(address);
    if (!url) return false;
    auto user = url->user();
    if ((user && !user->empty()) || url->password()) return false;
    auto scheme = url->scheme();
    auto host = core::ascii_lower(url->host());
    if (host.empty()) return false;
    if (scheme == "https") return true;
    // Plain http only to a server on this computer.
    return scheme == "http" && (host == "localhost" || host == "127.0.0.1" || host == "[::1]");
}

// Adapts a progress callback to a watch that never asks to stop.
core::Expected<std::string> bounded_download(const std::string& address,
                                             std::chrono::milliseconds overall_limit, std::size_t byte_limit,
                                             const DownloadProgress& progress) {
    DownloadWatch watch;
    if (progress)
        watch.go_on = [&progress](std::size_t received) {
            progress(received);
            return true;
        };
    return bounded_download(address, overall_limit, byte_limit, watch);
}

core::Expected<std::string> bounded_download(const std::string& address,
                                             std::chrono::milliseconds overall_limit, std::size_t byte_limit,
                                             const DownloadWatch& watch) {
    // Checked before any request, so a refused address causes no network traffic.
    if (!address_allowed(address)) return std::unexpected(refused_address(address));

    // One deadline for the whole chain: every hop gets only the time left, and a spent deadline
    // still gives a 1 ms try.
    const auto deadline = std::chrono::steady_clock::now() + overall_limit;
    std::string current = address;
    std::string body;
    for (int requested = 1;; ++requested) {
        auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        http::Request request{"GET", current, {}, std::nullopt, remaining, {}};
        if (watch.stop_wanted) request.stop_wanted = watch.stop_wanted;
        // Body stays at or below byte_limit, so the subtraction cannot wrap: limit 100, body 90,
        // piece 20 gives 20 > 10 and stops.
        auto append = [&](std::string_view piece) -> std::optional<std::string> {
            // Checked before appending, so that an oversized answer never sits in memory.
            if (piece.size() > byte_limit - body.size()) return sent_too_much(address, byte_limit);
            body.append(piece);
            if (watch.go_on && !watch.go_on(body.size())) return std::string(kDownloadStopped);
            return std::nullopt;
        };
        auto successful = [](const http::Head& head) { return head.status >= 200 && head.status <= 299; };
        // Only a 2xx body is kept, so the skipped bodies of redirects never enter `body`;
        // Content-Length is reported only when it is all digits, so "12x" is ignored.
        auto wants_body = [&](const http::Head& head) {
            if (!successful(head)) return false;
            if (auto length = head.header("Content-Length"); length && watch.announced_length) {
                std::size_t announced = 0;
                auto [end, error] =
                    std::from_chars(length->data(), length->data() + length->size(), announced);
                if (error == std::errc() && end == length->data() + length->size())
                    watch.announced_length(announced);
            }
            return true;
        };
        http::Result result = http::send(request, append, wants_body);

        if (result.failure) {
            switch (result.failure->kind) {
                case http::FailureKind::Setup:
                    return std::unexpected(could_not_start(result.failure->text));
                case http::FailureKind::Stopped:
                    // Tells the caller's own stop apart from other stops, such as too many bytes
                    // or the global stop, whose text comes through unchanged.
                    if (watch.stop_wanted && watch.stop_wanted())
                        return std::unexpected(std::string(kDownloadStopped));
                    return std::unexpected(result.failure->text);
                case http::FailureKind::BrokeOff:
                    return std::unexpected(broke_off(address, result.failure->text));
                default:
                    return std::unexpected(could_not_reach(address, result.failure->text));
            }
        }
        const http::Head& head = *result.head;
        // A redirect beyond the chain limit or to a refused address is not followed; being 3xx, it
        // then fails below, naming the first address.
        if (head.redirect_to && requested < kMostRequestsInChain && address_allowed(*head.redirect_to)) {
            current = *head.redirect_to;
            continue;
        }
        if (!successful(head)) return std::unexpected(answered(address, head.status));
        // Only a final 2xx answer reaches here, carrying the body of that last hop.
        return body;
    }
}

}  // namespace vkt::services
