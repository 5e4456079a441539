// The firmware list's anti-rollback guard: firmware-catalogue-seen.json remembers, per signing key, the issue
// time of the newest list accepted, and a list signed earlier than that is refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/expected.h"

namespace vkt::firmware {

inline constexpr const char* kSeenFileName = "firmware-catalogue-seen.json";

// Checks `issued` against the time stored for `key_id` in the seen file inside `folder`. On success, the
// issue time to store (nothing when the list has no readable one); else the refusal message.
core::Expected<std::optional<std::string>> check_not_rolled_back(const std::filesystem::path& folder,
                                                                 const std::string& key_id,
                                                                 const std::optional<std::string>& issued);

// Stores `issued` for `key_id` unless the file already holds it; a failure is only logged.
void store_issue_time(const std::filesystem::path& folder, const std::string& key_id,
                      const std::string& issued);

}  // namespace vkt::firmware
