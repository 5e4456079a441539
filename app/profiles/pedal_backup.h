// The whole pedal as a backup: reading everything it stores for its owner, telling what it holds now that a
// backup holds otherwise, and writing a backup's profiles and settings back with every value read back. The
// command line's backup and restore and the copy kept across a firmware update are made of these.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/profiles/pedal_session.h"
#include "app/profiles/profile_files.h"

namespace vkt::profiles {

// The ten profiles with their names, the active profile, and the brake and input settings of the pedal's
// firmware.
Step<PedalBackup> read_pedal_backup(PedalSession& session);

// Why the pedal would refuse the backup's pedal-wide settings, found before anything is sent: the commands'
// own argument checks and the reports' value checks.
std::optional<std::string> settings_refusal(PedalSession& session, const PedalBackup& backup);
// Why this pedal's firmware cannot store the backup's pedal-wide settings.
std::optional<std::string> settings_unsupported(PedalSession& session, const PedalBackup& backup);

// The names the backup file gives the pedal-wide settings, in the order they are written back.
inline constexpr const char* kBrakeZero = "brakeZero";
inline constexpr const char* kBrakeLinearization = "brakeLinearization";
inline constexpr const char* kInputResponse = "inputResponse";
inline constexpr const char* kActiveProfile = "activeProfile";

struct Restored {
    std::vector<int> profiles;
    std::vector<std::string> settings;
};
// Writes the profiles `slots` (each listed in `backup`) with their names, then, with `with_settings`, the
// pedal-wide settings and the active profile; each is read back. A failure also says what was restored
// before it.
Step<Restored> restore_backup(PedalSession& session, const PedalBackup& backup, const std::vector<int>& slots,
                              bool with_settings);

// What the pedal holds now that differs from `backup`: profiles whose name, calibration or curves changed,
// and pedal-wide settings the firmware still has that changed.
struct Differences {
    std::vector<int> profiles;
    std::vector<std::string> settings;
    bool empty() const { return profiles.empty() && settings.empty(); }
};
Differences differences(const PedalBackup& backup, const PedalBackup& now);

}  // namespace vkt::profiles
