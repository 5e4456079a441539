// Which version, if any, is offered to this computer: the rule over the channels' valid update files, the
// firmware list's app entries (withdrawn versions are never offered, security releases always are) and the
// staged rollout. Pure: the caller gathers the inputs.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app_update/package_kind.h"
#include "app_update/update_file.h"
#include "core/json.h"
#include "firmware/catalogue/catalogue_payload.h"
#include "firmware/rollout/rollout_file.h"

namespace vkt::app_update {

inline constexpr std::size_t kMaxNotesByVersion = 20;

struct Offer {
    std::string version;
    std::string channel;
    std::string notes;
    std::vector<VersionNotes> notes_by_version;
    std::optional<std::string> firmware;
    bool security = false;
    std::string file;  // the package's file name for this computer's kind; empty when there is none
    bool installable = false;
};

// A channel's valid update file.
struct Candidate {
    std::string channel;  // "stable", "staged" or "beta"
    UpdateFile file;
};

struct OfferRules {
    std::string running_version;
    bool beta = false;
    std::optional<std::string> skipped;
    std::span<const firmware::AppRelease> apps;  // empty when the firmware list could not be read
    std::span<const firmware::RolloutRelease> rollout;
    unsigned rollout_number = 0;
    std::optional<PackageKind> kind;
};

// The offer among `candidates` (given in channel order stable, staged, beta), or nothing.
std::optional<Offer> choose_offer(std::span<const Candidate> candidates, const OfferRules& rules);

// Members in the order the interface expects.
Json to_json(const Offer& offer);

}  // namespace vkt::app_update
