// The service exchange: one request to a service endpoint of the maker's server (support uploads, shared
// codes), no redirects, whose status, answer and Retry-After hint all go back to the caller, which judges the
// status by its own rules. The flavour fixes the time and size limits and the wording of transport failures.
// Callers check the address against their endpoint rule before they send.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/expected.h"
#include "core/utf8.h"

namespace vkt::services {

enum class ServiceFlavour { Support, Shares };

// What a flavour fixes.
struct ExchangeRules {
    std::chrono::milliseconds overall_limit;
    std::size_t body_limit;
    std::string timed_out;      // the overall or connect limit passed
    std::string no_connection;  // the host could not be reached
    // Any other transport failure; nothing means the failure's own text.
    std::optional<std::string> other_failure;
    // The answer goes back as text, invalid UTF-8 replaced.
    bool body_as_text;
};

// support: 60 s, 65536 bytes; shares: 15 s, 262144 bytes.
const ExchangeRules& exchange_rules(ServiceFlavour flavour);

struct ServiceRequest {
    std::string method;
    std::string address;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
};

struct ServiceAnswer {
    long status = 0;
    std::string body;
    std::optional<std::uint64_t> retry_after;  // seconds
};

// Sends the request. Failures are texts: the flavour's transport wording, "the answer is too large", "the
// answer broke off". The shares flavour's caller turns them into share failures of kind "failed".
core::Expected<ServiceAnswer> service_exchange(const ServiceRequest& request, ServiceFlavour flavour);
core::Expected<ServiceAnswer> service_exchange(const ServiceRequest& request, const ExchangeRules& rules);

// A Retry-After value as whole seconds: only visible ASCII and tabs, blanks around it ignored, an optional
// leading "+"; anything else, a lone sign or an overflow gives nothing.
std::optional<std::uint64_t> retry_after_seconds(std::string_view value);

}  // namespace vkt::services
