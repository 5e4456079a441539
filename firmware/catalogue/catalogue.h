// The firmware list: the maker's signed list of firmware releases, withdrawn firmware and configurator
// releases, fetched from the server and accepted only when signed by a trusted key, well formed, of the known
// format and not older than one already accepted. Also read by the application update.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "firmware/catalogue/catalogue_payload.h"
#include "firmware/catalogue/catalogue_signature.h"

namespace vkt::firmware {

inline constexpr std::string_view kCataloguePath = "/firmware/catalogue.json";
inline constexpr std::size_t kMaxCatalogueBytes = 1048576;
inline constexpr std::chrono::seconds kCatalogueTimeLimit{10};

// A list that passed every check.
struct VerifiedCatalogue {
    std::string key_id;
    std::optional<std::string> issued;
    std::optional<std::string> expires;
    std::vector<CatalogueEntry> firmware;
    std::vector<WithdrawnEntry> withdrawn;
    std::vector<AppRelease> apps;
};

// What the check trusts and where it remembers what it has seen.
struct CatalogueTrust {
    std::vector<TrustedKey> keys;
    std::string context_label;
    std::filesystem::path seen_folder;

    // This build's key and label, and the per-user data folder.
    static CatalogueTrust built_in();
};

// The address of the list on the server with this base address.
std::string catalogue_address(const std::string& base_address);

// Downloads the list from the server with this base address and verifies it.
core::Expected<VerifiedCatalogue> fetch_and_verify_catalogue(const std::string& base_address);
core::Expected<VerifiedCatalogue> fetch_and_verify_catalogue(const std::string& base_address,
                                                             const CatalogueTrust& trust);

// Verifies a downloaded list (`address` is where it came from) and, when it passes, stores its issue time.
core::Expected<VerifiedCatalogue> verify_catalogue(const std::string& address, std::string_view body,
                                                   const CatalogueTrust& trust);

// True when `expires` is a valid time that lies before `now`.
bool catalogue_out_of_date(const std::optional<std::string>& expires,
                           std::chrono::system_clock::time_point now);

}  // namespace vkt::firmware
