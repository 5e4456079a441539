/*
 * Sends single HTTP requests over libcurl and turns curl's outcome into a Result of head plus
 * failure kind. send() builds one easy handle per request and hands a Transfer to three callbacks:
 * on_header rebuilds the Head line by line, on_body asks the HeadFilter once and then streams
 * pieces to the BodyHandler, and on_progress polls for a stop. Two process-wide states are shared
 * by all requests: the one-way stop flag, and the list of extra PEM certificates that
 * trust_extra_certificate fills and add_extra_trust loads into each TLS context.
 */
#include "services/net/http_client.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "core/app_identity.h"
#include "core/text.h"
#include "services/net/url.h"

namespace vkt::services {
namespace {

// Certificates the tests' loopback servers present; empty in the program.
std::mutex extra_trust_mutex;
// Only ever grows; written by trust_extra_certificate and read by add_extra_trust, both under
// extra_trust_mutex.
std::vector<std::string> extra_trust_pems;

// Checked once per send, so a certificate added later reaches only requests that start after it.
bool extra_trust_wanted() {
    std::lock_guard lock(extra_trust_mutex);
    return !extra_trust_pems.empty();
}

// Runs when curl has set up its OpenSSL context (with the system's trust store already loaded).
CURLcode add_extra_trust(CURL*, void* ssl_context, void*) {
    // Certificates go into the context's own store, next to the system roots curl has already
    // loaded.
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_context));
    std::lock_guard lock(extra_trust_mutex);
    for (const auto& pem : extra_trust_pems) {
        // Only the first certificate in each PEM text is read.
        BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        if (!bio) continue;
        if (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            // A store shared between contexts may hold it already; that is no failure.
            X509_STORE_add_cert(store, certificate);
            X509_free(certificate);
        }
        BIO_free(bio);
    }
    // Always OK, so a PEM that fails to load here does not fail the handshake; the connection then
    // stands or falls on the other trust.
    return CURLE_OK;
}

}  // namespace

namespace http {
namespace {

// curl_global_init runs once per process, before the first handle is made, whichever thread sends
// first.
void ensure_curl_ready() {
    static std::once_flag ready;
    std::call_once(ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One-way: set by stop_all_requests and never cleared.
std::atomic<bool> all_requests_stopped{false};

// `target` (absolute, or relative to `base` as a Location header may be) as an absolute address; nothing when
// it does not parse.
std::optional<std::string> resolved_address(const std::string& base, const std::string& target) {
    auto from = Url::parse(base);
    if (!from) return std::nullopt;
    auto resolved = from->resolve(target);
    if (!resolved) return std::nullopt;
    return resolved->text();
}

// State of one send, shared by the three callbacks through curl's user pointers; it lives on
// send's stack for the length of curl_easy_perform.
struct Transfer {
    const Request* request = nullptr;
    const BodyHandler* body = nullptr;
    const HeadFilter* wants_body = nullptr;
    Head head;
    bool head_done = false;
    bool body_decided = false;
    bool skipping_body = false;
    std::optional<std::string> stop_reason;

    // The target is taken from the Location header and resolved against the request's address here:
    // libcurl gives its CURLINFO_REDIRECT_URL only once a transfer has run to its end, and the page most
    // servers send with a redirect is cut short, so that a redirect would be followed only without a body.
    void note_redirect() {
        head.redirect_to.reset();
        if (head.status < 300 || head.status > 399) return;
        auto location = head.header("Location");
        if (!location || location->empty()) return;
        // Stays empty when either address fails to parse, so a bad Location reads as no redirect.
        head.redirect_to = resolved_address(request->address, *location);
    }
};

// curl calls this once per header line, status lines included; returning anything but the full
// length would make curl fail the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    // Example: "HTTP/1.1 404 Not Found" has its first blank at index 8, the digits "404" give
    // status 404; a line with no blank leaves status 0.
    if (line.starts_with("HTTP/")) {
        // A new header block: an interim 1xx answer, or a proxy's, is followed by the real one.
        transfer.head = Head{};
        transfer.head_done = false;
        auto blank = line.find(' ');
        long status = 0;
        for (size_t i = blank == std::string_view::npos ? line.size() : blank + 1;
             i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
            status = status * 10 + (line[i] - '0');
        transfer.head.status = status;
    } else if (line.empty()) {
        // The blank line after a 1xx block does not mark the head done, because status stays below
        // 200 there.
        if (transfer.head.status >= 200) transfer.head_done = true;
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        // Name kept as sent, value trimmed of blanks and tabs: "Content-Length:  12" becomes
        // ("Content-Length", "12").
        transfer.head.headers.emplace_back(std::string(line.substr(0, colon)),
                                           std::string(core::trim(line.substr(colon + 1), " \t")));
    }
    return size * count;
}

// Either the global flag or the request's own callback ends it.
bool stop_is_wanted(const Transfer& transfer) {
    return all_requests_stopped.load() || (transfer.request->stop_wanted && transfer.request->stop_wanted());
}

// A nonzero answer makes curl abort with CURLE_ABORTED_BY_CALLBACK, which send reports as Stopped.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return stop_is_wanted(*static_cast<Transfer*>(user)) ? 1 : 0;
}

// Returning 0 makes curl end the transfer with CURLE_WRITE_ERROR; send tells a skipped body apart
// from a stop by skipping_body and stop_reason.
size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    // The head is complete before the first piece, so the redirect and the filter are settled
    // exactly once here.
    if (!transfer.body_decided) {
        transfer.body_decided = true;
        transfer.note_redirect();
        try {
            // An empty HeadFilter means the body is always wanted.
            transfer.skipping_body = *transfer.wants_body && !(*transfer.wants_body)(transfer.head);
        } catch (const std::exception& error) {
            transfer.stop_reason = error.what();
            return 0;
        }
    }
    // Every later piece of a skipped body is refused as well.
    if (transfer.skipping_body) return 0;
    try {
        if (auto reason = (*transfer.body)(std::string_view(data, size * count))) {
            transfer.stop_reason = std::move(*reason);
            return 0;
        }
    } catch (const std::exception& error) {
        // No exception may unwind through curl's C frames.
        transfer.stop_reason = error.what();
        return 0;
    }
    return size * count;
}

// Frees the header list and the easy handle when send returns, on every path.
struct CurlHandle {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    ~CurlHandle() {
        curl_slist_free_all(headers);
        if (curl) curl_easy_cleanup(curl);
    }
};

// A zero or negative limit becomes 1 ms, since curl reads 0 as no limit: a deadline already passed
// by 5 ms gives 1.
long clamp_ms(std::chrono::milliseconds limit) {
    return static_cast<long>(std::max<std::int64_t>(1, limit.count()));
}

}  // namespace

// An unreadable file reads as empty text and fails the parse; the first certificate only proves
// the text parses, then the whole PEM is kept, and identical texts are stored once.
bool trust_extra_certificate(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return false;
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!certificate) return false;
    X509_free(certificate);
    std::lock_guard lock(extra_trust_mutex);
    if (std::find(extra_trust_pems.begin(), extra_trust_pems.end(), pem) == extra_trust_pems.end())
        extra_trust_pems.push_back(std::move(pem));
    return true;
}

std::string user_agent() {
    return fmt::format("VKT-Configurator/{}", core::kVersion);
}

// Linear search; the first match wins when a header repeats.
std::optional<std::string> Head::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (core::equal_ignoring_ascii_case(key, name)) return value;
    return std::nullopt;
}

void stop_all_requests() {
    all_requests_stopped.store(true);
}

// Blocks the calling thread for the whole transfer; the body reaches the caller only through
// `body`.
Result send(const Request& request, const BodyHandler& body, const HeadFilter& wants_body) {
    ensure_curl_ready();
    Result result;
    // Fails at once, without creating a handle, after stop_all_requests.
    if (all_requests_stopped.load()) {
        result.failure = Failure{FailureKind::Stopped, std::string(kRequestStopped)};
        return result;
    }
    CurlHandle handle;
    if (!handle.curl) {
        result.failure = Failure{FailureKind::Setup, "curl could not create a transfer"};
        return result;
    }
    CURL* curl = handle.curl;
    // Pointers to the caller's request and handlers stay valid because perform returns before send
    // does.
    Transfer transfer;
    transfer.request = &request;
    transfer.body = &body;
    transfer.wants_body = &wants_body;
    // Zeroed so that an empty buffer after perform means curl wrote no message.
    char error_text[CURL_ERROR_SIZE] = {};
    const std::string agent = user_agent();

    // `set` keeps the first failing option's code and skips all options after it.
    CURLcode setup = CURLE_OK;
    auto set = [&setup, curl](CURLoption option, auto value) {
        if (setup == CURLE_OK) setup = curl_easy_setopt(curl, option, value);
    };
    set(CURLOPT_ERRORBUFFER, error_text);
    set(CURLOPT_URL, request.address.c_str());
    set(CURLOPT_USERAGENT, agent.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_CONNECTTIMEOUT_MS, clamp_ms(kConnectLimit));
    set(CURLOPT_TIMEOUT_MS, clamp_ms(request.overall_limit));
    set(CURLOPT_HEADERFUNCTION, &on_header);
    set(CURLOPT_HEADERDATA, &transfer);
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_WRITEDATA, &transfer);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &on_progress);
    set(CURLOPT_XFERINFODATA, &transfer);
    // The SSL context callback is set only when there are extra certificates.
    if (extra_trust_wanted()) set(CURLOPT_SSL_CTX_FUNCTION, &add_extra_trust);

    // GET and HEAD never send a body; any other method sends one when present, and POST always
    // sends one, empty if none was given.
    if (request.method == "GET") {
        set(CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else {
        if (request.body || request.method == "POST") {
            set(CURLOPT_POSTFIELDS, request.body ? request.body->data() : "");
            set(CURLOPT_POSTFIELDSIZE_LARGE,
                static_cast<curl_off_t>(request.body ? request.body->size() : 0));
        }
        // For a method such as PUT the POSTFIELDS body goes out under that method's name.
        if (request.method != "POST") set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    // Example: ("X-Empty", "") becomes "X-Empty;", and ("Accept", "a") becomes "Accept: a".
    for (const auto& [name, value] : request.headers) {
        // curl drops a header written "Name:" with nothing after it; "Name;" sends it empty.
        std::string line = name;
        if (value.empty()) {
            line += ';';
        } else {
            line += ": ";
            line += value;
        }
        handle.headers = curl_slist_append(handle.headers, line.c_str());
    }
    // Bodies go out at once rather than after a "100 Continue" round trip.
    handle.headers = curl_slist_append(handle.headers, "Expect:");
    set(CURLOPT_HTTPHEADER, handle.headers);
    // A null list means appending a header failed.
    if (setup != CURLE_OK || !handle.headers) {
        result.failure = Failure{FailureKind::Setup, curl_easy_strerror(setup)};
        return result;
    }

    CURLcode code = curl_easy_perform(curl);
    // The head is kept even when the body failed after it, so BrokeOff results carry the status.
    if (code == CURLE_OK || transfer.head_done) {
        // With no body piece (HEAD, an empty body) the redirect target is worked out here instead.
        if (!transfer.body_decided) transfer.note_redirect();
        result.head = std::move(transfer.head);
    }
    // A write error caused by a skipped body counts as success: the head is the whole answer.
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.skipping_body)) return result;
    if (code == CURLE_ABORTED_BY_CALLBACK) {
        result.failure = Failure{FailureKind::Stopped, std::string(kRequestStopped)};
        return result;
    }
    // The body handler's or filter's own reason becomes the failure text.
    if (code == CURLE_WRITE_ERROR && transfer.stop_reason) {
        result.failure = Failure{FailureKind::Stopped, std::move(*transfer.stop_reason)};
        return result;
    }
    // curl's detailed message is preferred over its generic text for the code.
    std::string text = error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(code));
    FailureKind kind = FailureKind::Transport;
    // A head already in outranks the code: a timeout during the body is BrokeOff, not TimedOut.
    if (transfer.head_done)
        kind = FailureKind::BrokeOff;
    else if (code == CURLE_OPERATION_TIMEDOUT)
        kind = FailureKind::TimedOut;
    else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
             code == CURLE_COULDNT_RESOLVE_PROXY)
        kind = FailureKind::NoConnection;
    result.failure = Failure{kind, std::move(text)};
    return result;
}

// Example: 404 gives "404 Not Found", and 299, absent from the table, gives "299".
std::string status_text(long status) {
    static constexpr std::pair<long, const char*> kPhrases[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {102, "Processing"},
        {103, "Early Hints"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {207, "Multi-Status"},
        {208, "Already Reported"},
        {226, "IM Used"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {418, "I'm a teapot"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Entity"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {425, "Too Early"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
    };
    for (const auto& [number, phrase] : kPhrases)
        if (number == status) return fmt::format("{} {}", status, phrase);
    return std::to_string(status);
}

}  // namespace http
}  // namespace vkt::services
