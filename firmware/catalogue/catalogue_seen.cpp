/*
 * Stores, per signing key id, the issue time of the last accepted firmware list in a JSON object
 * file in the given folder, and refuses a list issued earlier. check_not_rolled_back only reads
 * the file and returns the time to record. store_issue_time is what writes it.
 */
#include "firmware/catalogue/catalogue_seen.h"

#include <fmt/format.h>

#include "core/expected.h"
#include "core/json_file.h"
#include "core/logger.h"
#include "firmware/catalogue/catalogue_time.h"

namespace vkt::firmware {
namespace {

// The seen map; anything but a JSON object reads as empty.
Json read_seen(const std::filesystem::path& folder) {
    auto document = core::read_json_file(folder / kSeenFileName);
    // A failed read or a non-object document gives an empty map, so the next check treats every
    // key as never seen.
    return document && document->is_object() ? *document : Json::object();
}

std::optional<std::string> seen_text(const Json& seen, const std::string& key_id) {
    auto found = seen.find(key_id);
    // A stored value that isn't a string counts as no stored time.
    if (found == seen.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace

core::Expected<std::optional<std::string>> check_not_rolled_back(const std::filesystem::path& folder,
                                                                 const std::string& key_id,
                                                                 const std::optional<std::string>& issued) {
    using Result = core::Expected<std::optional<std::string>>;
    auto seen = seen_text(read_seen(folder), key_id);
    auto issued_time = issued ? read_catalogue_time(*issued) : std::nullopt;
    auto seen_time = seen ? read_catalogue_time(*seen) : std::nullopt;
    std::optional<std::string> to_store = issued_time ? issued : std::nullopt;
    // With no readable stored time, any list passes, including one without an issue time. The
    // result holds issued only when it is readable.
    if (!seen_time) return Result(to_store);
    if (!issued_time)
        return std::unexpected(
            fmt::format("The firmware list doesn't say when it was signed, and this app has seen one from "
                        "{}. Try again later. "
                        "If it stays like this, contact VKT support.",
                        *seen));
    // Equal times pass, so the same list can be fetched again; only a strictly earlier issue time
    // is refused.
    if (*issued_time < *seen_time)
        return std::unexpected(fmt::format(
            "The firmware list is older than one this app has already seen (signed {}, seen {}). The server "
            "may be "
            "serving an outdated copy: try again later. If it stays like this, contact VKT support.",
            *issued, *seen));
    return Result(to_store);
}

void store_issue_time(const std::filesystem::path& folder, const std::string& key_id,
                      const std::string& issued) {
    Json seen = read_seen(folder);
    // Skipping an unchanged value avoids rewriting the file on each fetch of the same list.
    if (seen_text(seen, key_id) == issued) return;
    seen[key_id] = issued;
    if (auto written = core::write_json_file(folder / kSeenFileName, seen); !written)
        core::log::warn("firmware_catalogue", "Couldn't store the firmware list's issue time: {}",
                        written.error());
}

}  // namespace vkt::firmware
