// The copy of a pedal's profiles and brake settings kept across a firmware update: read before the flash and
// kept in the data folder, the newest one per pedal, in the command line's backup format (so that
// `vkt-configurator restore FILE` takes it as it is); after the update, what the new firmware lost or reset
// is told, and only written back when the user asks for it.
//
// Commands (registered here, called by the interface's update run and the command line's firmware update):
//   backup_profiles_for_update    {}                        -> {kept, file, pedalUid, firmware, createdAt}
//                                                              or {kept: false, reason}
//   compare_profiles_with_backup  {}                        -> {backup: null} or {file, firmware, createdAt,
//                                                              profiles: [{slot, name}], settings: [names]}
//   restore_profiles_from_backup  {profiles: [slot], settings} -> {profiles: [slot], settings: [names]}
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/profiles/profile_files.h"
#include "core/expected.h"
#include "core/registry.h"

namespace vkt::profiles {

// data folder/profile-backups/{pedal id}.vkt-backup; "unknown-pedal" when the pedal's id did not read.
std::filesystem::path kept_backup_path(const std::optional<std::string>& pedal_uid);

// Writes `backup` over the one kept for its pedal, whole or not at all.
core::Expected<void> keep_backup(const PedalBackup& backup);
// The backup kept for this pedal; nothing when none is kept, an error when it does not read.
core::Expected<std::optional<PedalBackup>> kept_backup(const std::optional<std::string>& pedal_uid);

void register_update_backup_commands(core::Registry& registry);

}  // namespace vkt::profiles
