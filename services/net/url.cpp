/*
 * Wraps a libcurl URL handle in a unique_ptr whose deleter is curl_url_cleanup; copies duplicate
 * the handle with curl_url_dup, moves hand it over, and a null handle is the empty address. parse
 * resolves text against a fresh handle, resolve sets the URL part on a copy of this address so
 * libcurl resolves relative targets against it, and part reads a part back into a std::string and
 * frees libcurl's copy. address_with_path edits the path part of a parsed base directly.
 */
#include "services/net/url.h"

#include <curl/curl.h>

#include "core/expected.h"
#include "core/text.h"

namespace vkt::services {
namespace {

core::Expected<Url> failed(std::string message) {
    return std::unexpected(std::move(message));
}

}  // namespace

void Url::Free::operator()(Curl_URL* handle) const {
    curl_url_cleanup(handle);
}

Url::Url() = default;
Url::~Url() = default;
Url::Url(Url&&) noexcept = default;
Url& Url::operator=(Url&&) noexcept = default;
Url::Url(Curl_URL* handle) : handle_(handle) {}

// If curl_url_dup fails, the copy is simply empty rather than an error.
Url::Url(const Url& other) : handle_(other.handle_ ? curl_url_dup(other.handle_.get()) : nullptr) {}

Url& Url::operator=(const Url& other) {
    if (this != &other) handle_.reset(other.handle_ ? curl_url_dup(other.handle_.get()) : nullptr);
    return *this;
}

core::Expected<Url> Url::parse(std::string_view text) {
    // If curl_url() fails here, resolve finds a null handle, tries once more and reports "out of
    // memory".
    return Url(curl_url()).resolve(text);
}

core::Expected<Url> Url::resolve(std::string_view target) const {
    if (target.find('\0') != std::string_view::npos) return failed("NUL character in the URL");
    Url resolved(*this);
    // An empty address (default or moved-from) gets a fresh handle, so resolving against it needs
    // an absolute target.
    if (!resolved.handle_) resolved.handle_.reset(curl_url());
    if (!resolved.handle_) return failed("out of memory");
    const std::string text(target);
    // CURLU_NON_SUPPORT_SCHEME lets schemes libcurl cannot fetch still parse, leaving the scheme
    // rule to the callers.
    CURLUcode code =
        curl_url_set(resolved.handle_.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (code != CURLUE_OK) return failed(curl_url_strerror(code));
    return resolved;
}

std::optional<std::string> Url::part(int which) const {
    if (!handle_) return std::nullopt;
    char* value = nullptr;
    // A part the address lacks, such as a user, makes curl_url_get fail and reads as nothing.
    if (curl_url_get(handle_.get(), static_cast<CURLUPart>(which), &value, 0) != CURLUE_OK || !value)
        return std::nullopt;
    std::string text = value;
    curl_free(value);
    return text;
}

std::string Url::scheme() const {
    return core::ascii_lower(part(CURLUPART_SCHEME).value_or(""));
}

std::string Url::host() const {
    return part(CURLUPART_HOST).value_or("");
}

std::optional<std::string> Url::user() const {
    return part(CURLUPART_USER);
}

std::optional<std::string> Url::password() const {
    return part(CURLUPART_PASSWORD);
}

std::string Url::text() const {
    return part(CURLUPART_URL).value_or("");
}

std::string address_with_path(std::string_view base, std::string_view path) {
    auto url = Url::parse(base);
    if (!url || path.find('\0') != std::string_view::npos) return std::string(base) + std::string(path);
    std::string joined = url->part(CURLUPART_PATH).value_or("");
    while (!joined.empty() && joined.back() == '/') joined.pop_back();
    joined += path;
    if (curl_url_set(url->handle_.get(), CURLUPART_PATH, joined.c_str(), 0) != CURLUE_OK)
        return std::string(base) + std::string(path);
    return url->text();
}

}  // namespace vkt::services
