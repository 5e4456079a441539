// Web addresses as libcurl reads them (its URL API), so that what is checked is what libcurl will contact:
// the parts of an address, a redirect target resolved against the address that sent it, and a path joined to
// the server's base address.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/expected.h"

struct Curl_URL;

namespace vkt::services {

class Url {
  public:
    // An empty address, the state of a moved-from one; every part reads as empty.
    Url();
    ~Url();
    Url(Url&&) noexcept;
    Url& operator=(Url&&) noexcept;
    Url(const Url& other);
    Url& operator=(const Url& other);

    // An absolute address of any scheme (whether a scheme may be used is the caller's rule, with its own
    // message), or libcurl's message when `text` is not one. A NUL is refused: libcurl reads C strings, and
    // it would hide the rest of the address from every check.
    static core::Expected<Url> parse(std::string_view text);

    // `target`, absolute or relative to this address as a Location header may be.
    core::Expected<Url> resolve(std::string_view target) const;

    // The scheme in lower case, "" when the address is empty.
    std::string scheme() const;
    // The host as written ("[::1]" with its brackets), "" when there is none.
    std::string host() const;
    // The user and password parts, nothing when the address names none.
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;
    // The whole address.
    std::string text() const;

  private:
    friend std::string address_with_path(std::string_view base, std::string_view path);
    explicit Url(Curl_URL* handle);
    std::optional<std::string> part(int which) const;

    struct Free {
        void operator()(Curl_URL* handle) const;
    };
    std::unique_ptr<Curl_URL, Free> handle_;
};

// `path` (which starts with "/") under the base address `base` (without a trailing "/"): the base's own path
// is kept, so that a server under "https://host/vkt" is asked for "https://host/vkt/path". A base that is not
// an address is joined as text, so that the address check then refuses the whole address in its message.
std::string address_with_path(std::string_view base, std::string_view path);

}  // namespace vkt::services
