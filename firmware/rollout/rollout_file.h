// The maker's rollout file ("/rollout.json"): which firmware and configurator releases are being rolled out,
// to what share of computers, and which are paused; and the rule that decides whether this computer is
// offered a firmware entry of the firmware list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/expected.h"
#include "core/json.h"
#include "firmware/catalogue/catalogue_payload.h"

namespace vkt::firmware {

inline constexpr std::size_t kMaxRolloutBytes = 65536;
inline constexpr std::size_t kMaxRolloutReleases = 50;

struct RolloutRelease {
    std::string kind;  // "firmware" or "app"
    std::string version;
    std::uint64_t share = 0;  // 0 to 100
    bool paused = false;
    std::optional<std::string> sha256;  // firmware only, lower case

    bool operator==(const RolloutRelease&) const = default;
};

// The releases of a rollout file body, or the problem that ends its validation (the first one met).
core::Expected<std::vector<RolloutRelease>> read_rollout_file(std::string_view body);
// The same for a rollout file object already parsed (as stored in release-channels.json).
core::Expected<std::vector<RolloutRelease>> read_rollout_object(const Json& document);
// The rollout file object: `releases` with `kind`, `version`, `share`, `paused` and, for firmware, `sha256`.
Json rollout_to_json(std::span<const RolloutRelease> releases);

// Is this firmware entry offered to a computer with `rollout_number` (0 to 99)?
bool firmware_offered(const CatalogueEntry& entry, std::span<const RolloutRelease> releases,
                      unsigned rollout_number);

}  // namespace vkt::firmware
