/*
 * Turns rollout file bodies into RolloutRelease lists, writes them back in the same object shape
 * for release-channels.json, and decides whether a firmware entry is offered. read_rollout_file
 * bounds and parses the body. read_rollout_object then checks each element's field types, the
 * release count and each release's values, and stops at the first problem. rollout_to_json
 * produces the shape read_rollout_object reads, so a stored copy passes the same checks.
 */
#include "firmware/rollout/rollout_file.h"

#include <algorithm>

#include <fmt/format.h>

#include "core/expected.h"
#include "core/strict_json.h"
#include "core/text.h"
#include "core/version.h"
#include "firmware/catalogue/catalogue_rules.h"

namespace vkt::firmware {
namespace {

using Result = core::Expected<std::vector<RolloutRelease>>;

std::string not_valid(const std::string& parser_message) {
    return fmt::format("the rollout file isn't valid: {}", parser_message);
}

}  // namespace

core::Expected<std::vector<RolloutRelease>> read_rollout_object(const Json& document) {
    JsonFields fields(document);
    const Json& elements = fields.array("releases");
    // A missing or non-array `releases` field fails before any element is read.
    if (!fields.ok()) return std::unexpected(not_valid(*fields.error()));

    std::vector<RolloutRelease> releases;
    for (const Json& element : elements) {
        JsonFields release(element);
        RolloutRelease read;
        read.kind = release.text("kind");
        read.version = release.text("version");
        // A missing share reads as 0, which offers a staged release to no computer.
        read.share = release.optional_unsigned("share").value_or(0);
        read.paused = release.flag("paused");
        read.sha256 = release.text_or_null("sha256");
        if (!release.ok()) return std::unexpected(not_valid(*release.error()));
        releases.push_back(std::move(read));
    }
    // The count is checked only after every element's field types, so a type error in an oversized
    // list is reported instead of the count.
    if (releases.size() > kMaxRolloutReleases)
        return std::unexpected(
            fmt::format("the rollout file lists more than {} releases", kMaxRolloutReleases));

    // Releases are checked in list order, and each release's values in this order, so the message
    // names the first bad value of the first bad release.
    for (auto& release : releases) {
        if (!core::is_valid_version(release.version))
            return std::unexpected(fmt::format("the rollout file has version \"{}\"", release.version));
        if (release.share > 100)
            return std::unexpected(fmt::format("the rollout file has share {}", release.share));
        if (release.kind != "app" && release.kind != "firmware")
            return std::unexpected(fmt::format("the rollout file has kind \"{}\"", release.kind));
        if (release.kind == "app") {
            // An app release's sha256 is dropped even when given. Firmware needs a valid one,
            // stored lower case, because firmware_offered compares it exactly with the entry's
            // digest.
            release.sha256.reset();
        } else if (!release.sha256 || !is_sha256_text(*release.sha256)) {
            return std::unexpected(
                fmt::format("the rollout file has no valid SHA-256 for firmware {}", release.version));
        } else {
            release.sha256 = core::ascii_lower(*release.sha256);
        }
    }
    return releases;
}

core::Expected<std::vector<RolloutRelease>> read_rollout_file(std::string_view body) {
    // The size limit is checked before any parsing.
    if (body.size() > kMaxRolloutBytes) return std::unexpected("the rollout file is too large");
    auto document = parse_strict_json(body);
    if (!document) return std::unexpected(not_valid(document.error()));
    return read_rollout_object(*document);
}

Json rollout_to_json(std::span<const RolloutRelease> releases) {
    Json list = Json::array();
    for (const auto& release : releases) {
        Json object = Json::object();
        object["kind"] = release.kind;
        object["version"] = release.version;
        object["share"] = release.share;
        object["paused"] = release.paused;
        // sha256 is written only when present, so app releases carry none.
        if (release.sha256) object["sha256"] = *release.sha256;
        list.push_back(std::move(object));
    }
    return Json{{"releases", std::move(list)}};
}

bool firmware_offered(const CatalogueEntry& entry, std::span<const RolloutRelease> releases,
                      unsigned rollout_number) {
    // Security entries are offered whatever the rollout says, even when their release is paused.
    if (entry.security) return true;
    // A release matches only when its kind, version and SHA-256 all agree with the entry.
    auto release = std::find_if(releases.begin(), releases.end(), [&](const RolloutRelease& r) {
        return r.kind == "firmware" && r.version == entry.version && r.sha256 == entry.sha256;
    });
    bool listed = release != releases.end();
    // A listed release that is paused hides the entry on every channel.
    if (listed && release->paused) return false;
    // Entries on any other channel are offered when not paused, listed or not. A staged entry
    // needs a listed release and a rollout number below its share: share 30 offers it to numbers 0
    // to 29, share 0 to none and share 100 to all.
    if (entry.channel != "staged") return true;
    return listed && rollout_number < release->share;
}

}  // namespace vkt::firmware
