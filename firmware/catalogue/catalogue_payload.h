// The firmware list's signed payload: its entries and how each is read. The three lists are read element by
// element, so that one bad element is skipped with a warning without losing the others.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/expected.h"
#include "core/json.h"

namespace vkt::firmware {

inline constexpr std::uint32_t kSupportedCatalogueSchema = 1;
inline constexpr std::uint64_t kMaxCatalogueImageBytes = 204800;
inline constexpr std::size_t kMaxReasonCharacters = 200;

struct CatalogueEntry {
    std::string version;
    std::string channel;
    std::string url;
    std::uint64_t size = 0;
    std::string sha256;   // lower case
    std::string min_app;  // always three parts
    std::string signing_key;
    std::string notes;
    std::string released;
    std::optional<std::string> build_id;
    bool security = false;

    bool operator==(const CatalogueEntry&) const = default;
};

struct WithdrawnEntry {
    std::string version;
    std::string sha256;  // lower case
    std::string reason;  // at most 200 characters
    std::string date;
    std::optional<std::string> build_id;
};

struct AppWithdrawal {
    std::string reason;  // at most 200 characters
    std::optional<std::string> date;
};

struct AppRelease {
    std::string version;
    bool security = false;
    std::optional<AppWithdrawal> withdrawn;
};

struct CataloguePayload {
    std::uint32_t schema = 0;
    std::optional<std::string> issued;
    std::optional<std::string> expires;
    std::vector<CatalogueEntry> firmware;
    std::vector<WithdrawnEntry> withdrawn;
    std::vector<AppRelease> apps;
};

// Reads the decoded payload: malformed JSON or members, and a format other than 1, fail with the firmware
// list's message; skipped elements are logged as warnings.
core::Expected<CataloguePayload> read_catalogue_payload(std::span<const std::uint8_t> payload);

// Result objects, members in the order the interface expects.
Json to_json(const CatalogueEntry& entry);
Json to_json(const WithdrawnEntry& entry);
Json to_json(const AppRelease& release);

// "The firmware list isn't in the expected format: {parser message}".
std::string catalogue_format_message(const std::string& parser_message);

}  // namespace vkt::firmware
