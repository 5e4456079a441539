/*
 * Picks the one version offered to this computer from the channels' candidate update files and
 * turns it into an Offer. choose_offer runs each candidate through eligible, which tests its
 * version against the running version, the firmware list's app entries, the rollout list and the
 * user's settings. It keeps the newest candidate that passes and hands it to build_offer.
 * build_offer gathers the notes of the versions in between and the package file name for this
 * computer's kind. Lookups into the apps and rollout spans are linear scans that return pointers
 * into those spans.
 */
#include "app_update/offer.h"

#include <algorithm>

#include "core/version.h"

namespace vkt::app_update {
namespace {

// The match is on the exact version string, not compare_versions. The pointer points into `apps`
// and is valid only while the span's storage lives.
const firmware::AppRelease* app_entry(std::span<const firmware::AppRelease> apps,
                                      const std::string& version) {
    auto found = std::find_if(apps.begin(), apps.end(),
                              [&](const firmware::AppRelease& app) { return app.version == version; });
    return found == apps.end() ? nullptr : &*found;
}

const firmware::RolloutRelease* app_rollout(std::span<const firmware::RolloutRelease> rollout,
                                            const std::string& version) {
    auto found = std::find_if(rollout.begin(), rollout.end(), [&](const firmware::RolloutRelease& release) {
        // Only entries of kind "app" count; entries of other kinds in the same rollout list are
        // passed over.
        return release.kind == "app" && release.version == version;
    });
    return found == rollout.end() ? nullptr : &*found;
}

bool withdrawn(std::span<const firmware::AppRelease> apps, const std::string& version) {
    const auto* entry = app_entry(apps, version);
    return entry && entry->withdrawn;
}

bool security_release(std::span<const firmware::AppRelease> apps, const std::string& version) {
    const auto* entry = app_entry(apps, version);
    return entry && entry->security;
}

// The order matters. The newer and withdrawn tests come before the security shortcut, so a
// security release is still refused when it is withdrawn or not newer than the running version.
// After the shortcut, the beta opt-in, a paused rollout entry, the staged share and the user's
// skip each refuse in turn.
bool eligible(const Candidate& candidate, const OfferRules& rules) {
    const auto& version = candidate.file.version;
    if (!core::is_newer_version(version, rules.running_version)) return false;
    if (withdrawn(rules.apps, version)) return false;
    // A security release reaches every computer, whatever the channel, the rollout or the user's skip.
    if (security_release(rules.apps, version)) return true;
    if (candidate.channel == "beta" && !rules.beta) return false;
    const auto* release = app_rollout(rules.rollout, version);
    // A paused rollout entry holds the version back on every channel, not only on staged.
    if (release && release->paused) return false;
    // A staged candidate needs both a rollout entry and a rollout_number below its share. With
    // share 30, numbers 0 to 29 get it and 30 upward do not. Without an entry, a staged candidate
    // is never offered.
    if (candidate.channel == "staged" && !(release && rules.rollout_number < release->share)) return false;
    return !(rules.skipped && *rules.skipped == version);
}

// The history entries newer than the running version and not newer than the offered one, leaving out
// withdrawn versions; newest first, one per version, at most kMaxNotesByVersion.
std::vector<VersionNotes> notes_by_version(const UpdateFile& file, const OfferRules& rules) {
    std::vector<VersionNotes> notes;
    for (const auto& entry : file.history) {
        // Keeps running < entry <= offered. Running 1.2.0 and offering 1.5.0 keeps 1.3.0, 1.4.0
        // and 1.5.0, but not 1.2.0 or 1.6.0.
        if (!core::is_newer_version(entry.version, rules.running_version) ||
            core::is_newer_version(entry.version, file.version) || withdrawn(rules.apps, entry.version))
            continue;
        // Duplicates are found with compare_versions, so the first history entry for a version is
        // the one kept.
        bool listed = std::any_of(notes.begin(), notes.end(), [&](const VersionNotes& kept) {
            return core::compare_versions(kept.version, entry.version) == 0;
        });
        if (!listed) notes.push_back(entry);
    }
    // A stable sort keeps equal versions in history order; the result is newest first.
    std::stable_sort(notes.begin(), notes.end(), [](const VersionNotes& a, const VersionNotes& b) {
        return core::compare_versions(a.version, b.version) > 0;
    });
    // The cut is made after sorting, so the oldest entries are the ones dropped.
    if (notes.size() > kMaxNotesByVersion) notes.resize(kMaxNotesByVersion);
    return notes;
}

Offer build_offer(const Candidate& candidate, const OfferRules& rules) {
    const auto& file = candidate.file;
    Offer offer{file.version,
                candidate.channel,
                file.notes,
                notes_by_version(file, rules),
                file.firmware,
                security_release(rules.apps, file.version),
                "",
                false};
    // Without a known package kind the offer is still made, but it stays not installable and has
    // an empty file name.
    if (rules.kind) {
        auto platform = file.platforms.find(std::string(platform_key(*rules.kind)));
        if (platform != file.platforms.end()) {
            // installable follows from the kind's platform entry existing; the file name is taken
            // from that entry's URL.
            offer.file = package_file_name(platform->second.url).value_or("");
            offer.installable = true;
        }
    }
    return offer;
}

}  // namespace

std::optional<Offer> choose_offer(std::span<const Candidate> candidates, const OfferRules& rules) {
    const Candidate* best = nullptr;
    for (const auto& candidate : candidates) {
        if (!eligible(candidate, rules)) continue;
        // Strictly newer only, so that on equal versions the earlier channel stays.
        if (!best || core::is_newer_version(candidate.file.version, best->file.version)) best = &candidate;
    }
    if (!best) return std::nullopt;
    return build_offer(*best, rules);
}

Json to_json(const Offer& offer) {
    return Json{{"version", offer.version},
                {"channel", offer.channel},
                {"notes", offer.notes},
                {"notesByVersion", to_json(offer.notes_by_version)},
                {"firmware", offer.firmware ? Json(*offer.firmware) : Json(nullptr)},
                {"security", offer.security},
                {"file", offer.file},
                {"installable", offer.installable}};
}

}  // namespace vkt::app_update
