// The maker's server: where it is (ServerState, filled once at start-up), which addresses may be contacted
// at all, and the bounded download (the service exchange is in services/service_exchange.h; both sit on
// services/http_client.h). Every online feature goes through here.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "core/guarded.h"
#include "core/json.h"

namespace vkt::services {

struct ServerInfo {
    std::optional<std::string> url;  // without trailing "/"; nothing when this build has no server
    std::string kind;                // "remote" or "none"
    std::optional<std::string> problem;
};

// The record as `server_info` answers it: `url`, `kind`, `problem`, null where empty.
Json server_info_json(const ServerInfo& info);
// The record in the field-by-field notation of the start-up log line.
std::string debug_notation(const ServerInfo& info);

// The base address this run uses: the built-in one, or VKT_SERVER_URL when that is set (development, tests
// and the local demo server). Blanks around it and trailing "/" are removed; empty means no server.
struct ConfiguredServer {
    std::string base_address;
    bool from_environment = false;
};
ConfiguredServer configured_server();

// When VKT_SERVER_CA names a PEM certificate (the local development server's self-signed one), every request
// also trusts it; logged either way. Nothing happens when it is unset.
void trust_certificate_from_environment();

class ServerState {
  public:
    // Fills the record once from a base address (the built-in one, or VKT_SERVER_URL) and logs it; later
    // calls change nothing.
    void fill(std::string_view base_address);
    // The same, and the log line says when the address came from VKT_SERVER_URL.
    void fill(const ConfiguredServer& configured);
    // The record, or nothing while the server is still starting; nothing too when the lock is broken.
    std::optional<ServerInfo> info();
    // A copy of `url`, or nothing when the state is empty or has no server.
    std::optional<std::string> address();
    // The record once it is there, waiting in `step`s without holding the lock for at most `limit`.
    // Errors: "Failed to lock state", "The built-in server is still starting".
    core::Expected<ServerInfo> wait_for_info(std::chrono::milliseconds limit,
                                             std::chrono::milliseconds step = std::chrono::milliseconds(50));

  private:
    core::Guarded<std::optional<ServerInfo>> info_;
};

// May this address be contacted (https, or http on this computer only)?
bool address_allowed(std::string_view address);

// Told the bytes received so far after each appended piece.
using DownloadProgress = std::function<void(std::size_t received)>;

// A GET whose answer is read into memory up to `byte_limit`, redirects followed through the address check
// (at most five requests in a chain; the overall limit covers them all). Errors: "Refusing to download from
// {address} (HTTPS only)", "Could not start the download: {error}", "Could not reach {address}: {error}",
// "{address} answered {status}", "{address} sent more than the expected {limit} bytes", "The download from
// {address} broke off: {error}".
core::Expected<std::string> bounded_download(const std::string& address,
                                             std::chrono::milliseconds overall_limit, std::size_t byte_limit,
                                             const DownloadProgress& progress = {});

// For a caller that shows a long download's progress and may stop it: told the announced length when the
// successful answer's head names one, and the bytes received after each appended piece, answering false to
// stop, which fails the download with "The download was stopped".
struct DownloadWatch {
    std::function<void(std::size_t length)> announced_length;
    std::function<bool(std::size_t received)> go_on;
    // Asked also while no bytes arrive, so that a stalled transfer stops promptly; true stops it likewise.
    std::function<bool()> stop_wanted;
};
inline constexpr std::string_view kDownloadStopped = "The download was stopped";
core::Expected<std::string> bounded_download(const std::string& address,
                                             std::chrono::milliseconds overall_limit, std::size_t byte_limit,
                                             const DownloadWatch& watch);

}  // namespace vkt::services
