/*
 * Fetches and checks the signed firmware list. fetch_and_verify_catalogue downloads within a time
 * and size limit and passes the body to verify_catalogue. That function takes a shared lock and
 * runs check_catalogue: the address and size, the strict JSON envelope, a trusted key by id, the
 * signature over the decoded payload, the payload itself, and the rollback check against the seen
 * folder. A list's issue time is stored only after it passes, while the lock is still held, so
 * fetches running at once never interleave their reads and writes of the seen file.
 */
#include "firmware/catalogue/catalogue.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/base64.h"
#include "core/expected.h"
#include "core/guarded.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/strict_json.h"
#include "firmware/catalogue/catalogue_seen.h"
#include "firmware/catalogue/catalogue_time.h"
#include "firmware/firmware_state.h"
#include "services/net/server.h"
#include "services/net/url.h"

namespace vkt::firmware {
namespace {

constexpr const char* kModule = "firmware_catalogue";

using Result = core::Expected<VerifiedCatalogue>;

// One fetch at a time reads, checks and writes the seen file.
core::Guarded<bool>& catalogue_lock() {
    // A function-local static, so every caller in the process shares the same lock.
    static core::Guarded<bool> lock(false);
    return lock;
}

std::string untrusted_key_message(const std::string& key_id) {
    return fmt::format("The firmware list is signed with a key this app doesn't trust (\"{}\")", key_id);
}

// Steps 3 to 13, under the catalogue lock. On success the list and the issue time to store.
Result check_catalogue(const std::string& address, std::string_view body, const CatalogueTrust& trust,
                       std::optional<std::string>& issue_time_to_store) {
    if (auto parsed = services::Url::parse(address); !parsed)
        return std::unexpected(fmt::format("Invalid firmware list URL {}: {}", address, parsed.error()));
    // verify_catalogue also accepts bodies that did not come through bounded_download, so the size
    // limit is checked again here.
    if (body.size() > kMaxCatalogueBytes) return std::unexpected("The firmware list is too large");

    auto envelope = parse_strict_json(body);
    if (!envelope) return std::unexpected(catalogue_format_message(envelope.error()));
    JsonFields fields(*envelope);
    // All three members are read before the single check, so the first missing or mistyped one is
    // what gets reported.
    std::string key_id = fields.text("keyId");
    std::string payload_text = fields.text("payload");
    std::string signature_text = fields.text("signature");
    if (!fields.ok()) return std::unexpected(catalogue_format_message(*fields.error()));

    // Takes the first trusted key whose id equals keyId; an unknown id fails before any decoding,
    // and the message names that id.
    auto key = std::find_if(trust.keys.begin(), trust.keys.end(),
                            [&](const TrustedKey& k) { return k.id == key_id; });
    if (key == trust.keys.end()) return std::unexpected(untrusted_key_message(key_id));
    auto payload = core::decode_base64_strict(payload_text);
    if (!payload) return std::unexpected("The firmware list's payload isn't base64");
    auto signature = core::decode_base64_strict(signature_text);
    if (!signature || signature->size() != 64)
        return std::unexpected("The firmware list's signature isn't 64 bytes of base64");
    if (!verify_catalogue_signature(*key, trust.context_label, *payload, *signature))
        return std::unexpected("The firmware list's signature is invalid");

    auto read = read_catalogue_payload(*payload);
    if (!read) return std::unexpected(read.error());

    // Only after the signature holds is the issue time compared with the one already seen for this
    // key; the time to store is held back until every check has passed.
    auto to_store = check_not_rolled_back(trust.seen_folder, key_id, read->issued);
    if (!to_store) return std::unexpected(to_store.error());
    issue_time_to_store = *to_store;

    return VerifiedCatalogue{key_id,
                             std::move(read->issued),
                             std::move(read->expires),
                             std::move(read->firmware),
                             std::move(read->withdrawn),
                             std::move(read->apps)};
}

}  // namespace

CatalogueTrust CatalogueTrust::built_in() {
    return CatalogueTrust{built_in_trusted_keys(), built_in_context_label(), core::data_dir()};
}

std::string catalogue_address(const std::string& base_address) {
    return services::address_with_path(base_address, kCataloguePath);
}

core::Expected<VerifiedCatalogue> fetch_and_verify_catalogue(const std::string& base_address) {
    return fetch_and_verify_catalogue(base_address, CatalogueTrust::built_in());
}

core::Expected<VerifiedCatalogue> fetch_and_verify_catalogue(const std::string& base_address,
                                                             const CatalogueTrust& trust) {
    std::string address = catalogue_address(base_address);
    auto body = services::bounded_download(address, kCatalogueTimeLimit, kMaxCatalogueBytes);
    if (!body) {
        // Download failures are logged here as warnings, while verify_catalogue logs rejections as
        // errors.
        core::log::warn(kModule, "Firmware catalogue: {}", body.error());
        return std::unexpected(body.error());
    }
    return verify_catalogue(address, *body, trust);
}

core::Expected<VerifiedCatalogue> verify_catalogue(const std::string& address, std::string_view body,
                                                   const CatalogueTrust& trust) {
    auto lock = catalogue_lock().lock();
    // If the lock cannot be taken, the list is rejected rather than checked without it.
    if (!lock) return std::unexpected(core::failed_to_lock_state());
    std::optional<std::string> issue_time;
    auto result = check_catalogue(address, body, trust, issue_time);
    if (!result) {
        core::log::error(kModule, "Firmware catalogue from {} rejected: {}", address, result.error());
        return result;
    }
    // Runs inside the lock and only for an accepted list, so a rejected list never moves the
    // stored time forward.
    if (issue_time) store_issue_time(trust.seen_folder, result->key_id, *issue_time);
    return result;
}

bool catalogue_out_of_date(const std::optional<std::string>& expires,
                           std::chrono::system_clock::time_point now) {
    // A missing expiry, or one that cannot be read or turned into seconds, counts as current; an
    // expiry in the same second as now is not yet out of date.
    if (!expires) return false;
    auto time = read_catalogue_time(*expires);
    auto seconds = time ? seconds_since_epoch(*time) : std::nullopt;
    if (!seconds) return false;
    return *seconds < std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
}

}  // namespace vkt::firmware
