/*
 * Turns the signed payload's bytes into a CataloguePayload, and turns its entries back into JSON
 * for results. The bytes are parsed as strict JSON and the top-level members and schema are
 * checked; a failure there rejects the whole payload. The firmware, withdrawn and apps arrays are
 * then read element by element through read_each. Each reader returns an entry or the reason it is
 * skipped, and that reason becomes a warning. The to_json overloads write every field back, with
 * absent optional values as JSON null.
 */
#include "firmware/catalogue/catalogue_payload.h"

#include <limits>
#include <string_view>

#include <fmt/format.h>

#include "core/expected.h"
#include "core/logger.h"
#include "core/strict_json.h"
#include "core/text.h"
#include "core/version.h"
#include "firmware/catalogue/catalogue_rules.h"
#include "services/net/url.h"

namespace vkt::firmware {
namespace {

constexpr const char* kModule = "firmware_catalogue";

// Only these three names pass; any other signingKey makes read_firmware_entry skip the entry.
bool is_signing_key_name(std::string_view name) {
    return name == "dev" || name == "vkt-1" || name == "vkt-2";
}

// The entry, or the reason it is skipped: the first rule broken, in the order the warnings promise.
core::Expected<CatalogueEntry> read_firmware_entry(const Json& element) {
    // All members are read first and fields.ok() is tested once, so a missing or mistyped member
    // is reported ahead of any value rule.
    JsonFields fields(element);
    CatalogueEntry entry;
    entry.version = fields.text("version");
    entry.channel = fields.text("channel");
    entry.url = fields.text("url");
    entry.size = fields.unsigned_number("size");
    entry.sha256 = fields.text("sha256");
    std::string min_app = fields.text("minApp");
    entry.signing_key = fields.text_or("signingKey", "");
    entry.notes = fields.text_or("notes", "");
    entry.released = fields.text_or("released", "");
    entry.build_id = fields.text_or_null("buildId");
    entry.security = fields.flag_or("security", false);
    if (!fields.ok()) return std::unexpected(*fields.error());

    // The value rules run in a fixed order, and the first broken one is the reason. For an http
    // URL with a 63-digit sha256, the reason is "sha256": the URL is parsed here, but its scheme
    // is tested only after the hash.
    auto url = services::Url::parse(entry.url);
    if (!url) return std::unexpected(fmt::format("url \"{}\": {}", entry.url, url.error()));
    if (!core::is_valid_version(entry.version))
        return std::unexpected(fmt::format("version \"{}\"", entry.version));
    auto normalized_min_app = min_app_version(min_app);
    if (!normalized_min_app) return std::unexpected(fmt::format("minApp \"{}\"", min_app));
    entry.min_app = *normalized_min_app;
    // Sizes from 1 to kMaxCatalogueImageBytes (204800) pass; 0 and 204801 are refused.
    if (entry.size < 1 || entry.size > kMaxCatalogueImageBytes)
        return std::unexpected(fmt::format("size {}", entry.size));
    if (!is_sha256_text(entry.sha256)) return std::unexpected("sha256");
    // Lowered only after the hex test, so stored hashes are lower case whatever case the list
    // used.
    entry.sha256 = core::ascii_lower(entry.sha256);
    if (url->scheme() != "https") return std::unexpected(fmt::format("url \"{}\"", entry.url));
    if (!is_signing_key_name(entry.signing_key))
        return std::unexpected(fmt::format("signingKey \"{}\"", entry.signing_key));
    return entry;
}

core::Expected<WithdrawnEntry> read_withdrawn_entry(const Json& element) {
    JsonFields fields(element);
    WithdrawnEntry entry;
    entry.version = fields.text("version");
    entry.sha256 = fields.text("sha256");
    entry.reason = fields.text("reason");
    entry.date = fields.text_or("date", "");
    entry.build_id = fields.text_or_null("buildId");
    if (!fields.ok()) return std::unexpected(*fields.error());
    if (!core::is_valid_version(entry.version))
        return std::unexpected(fmt::format("version \"{}\"", entry.version));
    if (!is_sha256_text(entry.sha256)) return std::unexpected("sha256");
    entry.sha256 = core::ascii_lower(entry.sha256);
    // A longer reason is cut to its first kMaxReasonCharacters (200) characters rather than
    // causing the entry to be skipped.
    entry.reason = first_characters(entry.reason, kMaxReasonCharacters);
    return entry;
}

core::Expected<AppRelease> read_app_release(const Json& element) {
    JsonFields fields(element);
    AppRelease release;
    release.version = fields.text("version");
    release.security = fields.flag_or("security", false);
    const Json& withdrawn = fields.value_or_null("withdrawn");
    if (!fields.ok()) return std::unexpected(*fields.error());
    // A null withdrawn leaves release.withdrawn empty. Otherwise its reason and date are read, and
    // a failure there is prefixed with the field name.
    if (!withdrawn.is_null()) {
        JsonFields withdrawal(withdrawn);
        AppWithdrawal read{withdrawal.text("reason"), withdrawal.text_or_null("date")};
        if (!withdrawal.ok())
            return std::unexpected(fmt::format("field `withdrawn`: {}", *withdrawal.error()));
        read.reason = first_characters(read.reason, kMaxReasonCharacters);
        release.withdrawn = std::move(read);
    }
    // The version is checked after the withdrawal, so a bad withdrawal is the reason even when the
    // version is bad too.
    if (!core::is_valid_version(release.version))
        return std::unexpected(fmt::format("version \"{}\"", release.version));
    return release;
}

// Reads each element on its own; a bad one is logged by `skipped` and left out.
template <typename Entry, typename Reader, typename Warn>
std::vector<Entry> read_each(const Json& elements, Reader read, Warn skipped) {
    // Element order is kept, and a failed element never stops the loop.
    std::vector<Entry> entries;
    for (const Json& element : elements) {
        auto entry = read(element);
        if (entry)
            entries.push_back(std::move(*entry));
        else
            skipped(entry.error());
    }
    return entries;
}

}  // namespace

std::string catalogue_format_message(const std::string& parser_message) {
    return fmt::format("The firmware list isn't in the expected format: {}", parser_message);
}

core::Expected<CataloguePayload> read_catalogue_payload(std::span<const std::uint8_t> payload) {
    // The string_view shows the span's bytes as characters without copying, and the parser sees
    // exactly payload.size() bytes.
    auto document =
        parse_strict_json(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
    if (!document) return std::unexpected(catalogue_format_message(document.error()));

    JsonFields fields(*document);
    CataloguePayload read;
    std::uint64_t schema = fields.unsigned_number("schema");
    read.issued = fields.text_or_null("issued");
    read.expires = fields.text_or_null("expires");
    const Json& firmware = fields.array("firmware");
    const Json& withdrawn = fields.array_or_empty("withdrawn");
    const Json& apps = fields.array_or_empty("apps");
    // The range test runs only when every member was read, so a missing member is reported ahead
    // of an oversized schema. For example, schema 4294967296 fails here with its own message,
    // which keeps the cast below from truncating it to 0.
    if (fields.ok() && schema > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(catalogue_format_message(
            fmt::format("invalid value for field `schema`: {}, expected a 32-bit unsigned integer", schema)));
    if (!fields.ok()) return std::unexpected(catalogue_format_message(*fields.error()));
    read.schema = static_cast<std::uint32_t>(schema);
    // A readable schema other than kSupportedCatalogueSchema fails with an update message that is
    // not wrapped in catalogue_format_message.
    if (read.schema != kSupportedCatalogueSchema)
        return std::unexpected(fmt::format(
            "The firmware list has format {}; this configurator reads format {}. Update the configurator.",
            read.schema, kSupportedCatalogueSchema));

    read.firmware = read_each<CatalogueEntry>(firmware, read_firmware_entry, [](const std::string& reason) {
        core::log::warn(kModule, "Firmware catalogue: skipping an entry ({})", reason);
    });
    // Builds one warning callback per list kind; kind is captured by value and views a string
    // literal, so it stays valid.
    auto skipped = [](std::string_view kind) {
        return [kind](const std::string& reason) {
            core::log::warn(kModule, "Firmware catalogue: skipping a {} entry ({})", kind, reason);
        };
    };
    read.withdrawn = read_each<WithdrawnEntry>(withdrawn, read_withdrawn_entry, skipped("withdrawn"));
    read.apps = read_each<AppRelease>(apps, read_app_release, skipped("app"));
    return read;
}

Json to_json(const CatalogueEntry& entry) {
    Json object = Json::object();
    object["version"] = entry.version;
    object["buildId"] = entry.build_id ? Json(*entry.build_id) : Json(nullptr);
    object["channel"] = entry.channel;
    object["released"] = entry.released;
    object["url"] = entry.url;
    object["size"] = entry.size;
    object["sha256"] = entry.sha256;
    object["minApp"] = entry.min_app;
    object["security"] = entry.security;
    object["notes"] = entry.notes;
    object["signingKey"] = entry.signing_key;
    return object;
}

Json to_json(const WithdrawnEntry& entry) {
    Json object = Json::object();
    object["version"] = entry.version;
    object["buildId"] = entry.build_id ? Json(*entry.build_id) : Json(nullptr);
    object["sha256"] = entry.sha256;
    object["date"] = entry.date;
    object["reason"] = entry.reason;
    return object;
}

Json to_json(const AppRelease& release) {
    Json object = Json::object();
    object["version"] = release.version;
    object["security"] = release.security;
    if (release.withdrawn) {
        Json withdrawal = Json::object();
        withdrawal["date"] = release.withdrawn->date ? Json(*release.withdrawn->date) : Json(nullptr);
        withdrawal["reason"] = release.withdrawn->reason;
        object["withdrawn"] = std::move(withdrawal);
    } else {
        object["withdrawn"] = nullptr;
    }
    return object;
}

}  // namespace vkt::firmware
