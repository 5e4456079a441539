// One HTTP request to the maker's server on libcurl, with the program's identity: the User-Agent, a
// 10-second connect limit, the caller's overall limit, TLS against the system's trust store, and no
// redirects followed here (a caller that follows them does so hop by hop, so that every hop passes the
// address check). The answer's body is handed to the caller piece by piece; nothing is kept between requests.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vkt::services::http {

inline constexpr std::chrono::seconds kConnectLimit{10};

// "VKT-Configurator/" + the program version.
std::string user_agent();

// Makes every later request also trust the PEM certificate at `path`, besides the system's trust store: the
// self-signed certificate of a local development server (VKT_SERVER_CA) or of a test's loopback server. What
// comes from the server is still proven by its own signatures. False when the file holds no certificate.
bool trust_extra_certificate(const std::filesystem::path& path);

struct Request {
    std::string method = "GET";
    std::string address;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
    std::chrono::milliseconds overall_limit{10'000};
    // Asked several times a second while the request waits or receives; true ends it (kind Stopped), so that
    // a caller can give up on a server that has gone quiet without waiting for the time limit.
    std::function<bool()> stop_wanted;
};

// The status line and headers of the answer.
struct Head {
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // values as sent, surrounding blanks removed
    std::optional<std::string> redirect_to;                    // a 3xx answer's Location, made absolute

    // The first header of this name (any letter case).
    std::optional<std::string> header(std::string_view name) const;
};

enum class FailureKind {
    Setup,         // the client could not be built
    TimedOut,      // the connect or overall limit passed before the answer's head
    NoConnection,  // the host could not be resolved or connected to
    Transport,     // any other failure before the answer's head (TLS, protocol)
    BrokeOff,      // the head was in, the body failed
    Stopped,       // the body handler stopped the transfer; its reason is the text
};

struct Failure {
    FailureKind kind;
    std::string text;
};

struct Result {
    std::optional<Head> head;        // set once the answer's head was in
    std::optional<Failure> failure;  // what ended the request early
};

// Told each piece of the body as it arrives; answers why to stop, or nothing to go on.
using BodyHandler = std::function<std::optional<std::string>(std::string_view piece)>;
// Told the head before the first piece of the body; answers whether the body is wanted at all.
using HeadFilter = std::function<bool(const Head&)>;

// What a request ended by `stop_wanted` or by stop_all_requests() fails with.
inline constexpr std::string_view kRequestStopped = "the request was stopped";

// Ends every request in flight within a moment and fails every later one with kRequestStopped: the program
// is closing, and no background thread should keep it waiting for a server.
void stop_all_requests();

// Sends the request and waits for the whole answer (or the first failure).
Result send(const Request& request, const BodyHandler& body, const HeadFilter& wants_body = {});

// The status number and its standard reason phrase, for example "404 Not Found"; the number alone when the
// status has no standard phrase.
std::string status_text(long status);

}  // namespace vkt::services::http
