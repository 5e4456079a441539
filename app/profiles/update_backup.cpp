/*
 * Keeps a copy of a pedal's profiles and brake and input settings across a firmware update,
 * compares the pedal with that copy afterwards, and writes chosen parts back. Each of the three
 * registered commands opens a PedalSession from the registry and hands it to backup_for_update,
 * compare_with_backup or restore_from_backup. The copy lives at one path per pedal id: keep_backup
 * writes it whole, and kept_backup reads it back through read_text_file and read_backup.
 * kept_for_pedal drops the settings the connected firmware does not store, so comparing and
 * restoring touch only what the pedal now has.
 */
#include "app/profiles/update_backup.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "app/profiles/pedal_backup.h"
#include "app/profiles/pedal_session.h"
#include "core/expected.h"
#include "core/file_write.h"
#include "core/logger.h"
#include "core/paths.h"

namespace vkt::profiles {
namespace {

constexpr const char* kModule = "profiles";

// Reads the whole pedal and writes it over any earlier copy, answering with the file, the pedal id
// (null when unknown), the firmware and the time. A failed read or write fails the command, while
// an incompatible firmware does not.
core::CommandResult backup_for_update(PedalSession& session) {
    // A firmware this app cannot read profiles from is often the very reason for the update: it goes ahead,
    // and the caller says that nothing was kept.
    if (auto compatible = session.compatible(); !compatible)
        return core::CommandResult::success({{"kept", false}, {"reason", compatible.error().message}});
    auto backup = read_pedal_backup(session);
    if (!backup) return core::CommandResult::failure(backup.error().message);
    if (auto kept = keep_backup(*backup); !kept) return core::CommandResult::failure(kept.error());
    // Built from the same uid that keep_backup used, so this names the file just written.
    auto path = kept_backup_path(backup->pedal_uid);
    core::log::info(kModule, "Kept the profiles of pedal {} (firmware {}) in {}",
                    backup->pedal_uid.value_or("(no id)"), backup->firmware.value_or("?"), path.string());
    return core::CommandResult::success({{"kept", true},
                                         {"file", path.string()},
                                         {"pedalUid", backup->pedal_uid ? Json(*backup->pedal_uid) : Json()},
                                         {"firmware", backup->firmware.value_or("")},
                                         {"createdAt", backup->created_at}});
}

// The kept backup of the connected pedal, with only the settings its firmware now stores: what it lacks can
// be neither lost nor written back.
struct KeptForPedal {
    PedalBackup backup;
    std::filesystem::path path;
};
Step<std::optional<KeptForPedal>> kept_for_pedal(PedalSession& session) {
    auto uid = session.pedal_uid();
    auto kept = kept_backup(uid);
    if (!kept) return std::unexpected(Problem{Failure::Failed, kept.error()});
    if (!*kept) return std::nullopt;
    PedalBackup backup = **kept;
    if (!session.has_feature_since("1.1.0")) {
        backup.brake_zero.reset();
        backup.brake_linearization.reset();
    }
    if (!session.has_feature_since("1.2.0")) backup.input_response.reset();
    return KeptForPedal{std::move(backup), kept_backup_path(uid)};
}

// When no copy is kept, this answers {backup: null} rather than an error. Because compatibility is
// checked only after a copy is found, a pedal without a copy gets null even on an incompatible
// firmware.
core::CommandResult compare_with_backup(PedalSession& session) {
    auto kept = kept_for_pedal(session);
    if (!kept) return core::CommandResult::failure(kept.error().message);
    if (!*kept) return core::CommandResult::success({{"backup", nullptr}});
    const PedalBackup& backup = (*kept)->backup;
    if (auto compatible = session.compatible(); !compatible)
        return core::CommandResult::failure(compatible.error().message);
    auto now = read_pedal_backup(session);
    if (!now) return core::CommandResult::failure(now.error().message);
    Differences found = differences(backup, *now);
    Json profiles = Json::array();
    // Names come from the copy, not the pedal, and a differing slot missing from the copy's list
    // gives no entry. display_name turns an empty or factory name into "Profile N".
    for (int slot : found.profiles) {
        for (const auto& entry : backup.slots)
            if (entry.slot == slot)
                profiles.push_back({{"slot", slot}, {"name", display_name(entry.name, slot)}});
    }
    core::log::info(kModule,
                    "After the update, {} profile(s) and {} setting(s) differ from the copy of firmware {}",
                    found.profiles.size(), found.settings.size(), backup.firmware.value_or("?"));
    return core::CommandResult::success({{"file", (*kept)->path.string()},
                                         {"firmware", backup.firmware.value_or("")},
                                         {"createdAt", backup.created_at},
                                         {"profiles", profiles},
                                         {"settings", found.settings}});
}

// Needs a kept copy. The slots were already limited to 1 to 10 before the session was opened.
core::CommandResult restore_from_backup(PedalSession& session, const Json& args) {
    auto kept = kept_for_pedal(session);
    if (!kept) return core::CommandResult::failure(kept.error().message);
    if (!*kept) return core::CommandResult::failure("No copy of this pedal's profiles is kept.");
    const PedalBackup& backup = (*kept)->backup;
    auto slots = args.at("profiles").get<std::vector<int>>();
    bool with_settings = args.at("settings").get<bool>();
    // Settings are vetted before anything is written, so a refused settings restore writes no
    // profiles either.
    if (with_settings) {
        if (auto refused = settings_refusal(session, backup)) return core::CommandResult::failure(*refused);
    }
    // Answers with the slots and setting names it actually wrote, which are also logged.
    auto restored = restore_backup(session, backup, slots, with_settings);
    if (!restored) {
        core::log::error(kModule, "Restoring the kept profiles failed: {}", restored.error().message);
        return core::CommandResult::failure(restored.error().message);
    }
    core::log::info(kModule, "Restored {} profile(s) ({}) and {} setting(s) from the kept copy",
                    restored->profiles.size(), fmt::join(restored->profiles, ", "),
                    restored->settings.size());
    return core::CommandResult::success({{"profiles", restored->profiles}, {"settings", restored->settings}});
}

// Runs before any session is opened, so a bad list never reaches the pedal. For example, [3, 12]
// is refused with "12 is not a profile from 1 to 10".
std::optional<std::string> slots_refusal(const Json& args) {
    for (const auto& slot : args.at("profiles"))
        if (slot.get<int>() < 1 || slot.get<int>() > 10)
            return fmt::format("{} is not a profile from 1 to 10", slot.get<int>());
    return std::nullopt;
}

}  // namespace

// Pedals whose id did not read all share unknown-pedal.vkt-backup, so a copy from one of them
// replaces another's.
std::filesystem::path kept_backup_path(const std::optional<std::string>& pedal_uid) {
    return core::data_dir() / "profile-backups" / (pedal_uid.value_or("unknown-pedal") + ".vkt-backup");
}

core::Expected<void> keep_backup(const PedalBackup& backup) {
    auto path = kept_backup_path(backup.pedal_uid);
    std::error_code error;
    // The folder is made first, and a failure is reported with the folder's path.
    std::filesystem::create_directories(path.parent_path(), error);
    if (error)
        return std::unexpected(
            fmt::format("could not make {}: {}", path.parent_path().string(), error.message()));
    // The calibrations are this owner's own measurements: only they read the file.
    return core::replace_file(path, backup_text(backup) + "\n", 0600);
}

// When exists() fails, its error_code overload returns false, so an unreadable location counts as
// no copy kept. Files over 4 MB are refused with a message naming the path, and a parse error is
// prefixed with the path.
core::Expected<std::optional<PedalBackup>> kept_backup(const std::optional<std::string>& pedal_uid) {
    using Result = core::Expected<std::optional<PedalBackup>>;
    auto path = kept_backup_path(pedal_uid);
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return Result(std::nullopt);
    auto text = read_text_file(path.string(), kBackupMaxBytes,
                               fmt::format("{} is too large to be a backup.", path.string()));
    if (!text) return std::unexpected(text.error());
    auto backup = read_backup(*text);
    if (!backup)
        return std::unexpected(
            fmt::format("The copy in {} does not read: {}", path.string(), backup.error()));
    return Result(std::optional<PedalBackup>(*backup));
}

// Each lambda captures the registry by reference, so the registry must outlive the commands. A
// fresh PedalSession is made on every call.
void register_update_backup_commands(core::Registry& registry) {
    using core::ArgType;
    registry.add("backup_profiles_for_update", {}, [&registry](const Json&, core::CommandContext&) {
        PedalSession session(registry_access(registry));
        return backup_for_update(session);
    });
    registry.add("compare_profiles_with_backup", {}, [&registry](const Json&, core::CommandContext&) {
        PedalSession session(registry_access(registry));
        return compare_with_backup(session);
    });
    registry.add("restore_profiles_from_backup",
                 {{"profiles", ArgType::list(ArgType::u8())}, {"settings", ArgType::boolean()}},
                 [&registry](const Json& args, core::CommandContext&) {
                     if (auto refused = slots_refusal(args)) return core::CommandResult::failure(*refused);
                     PedalSession session(registry_access(registry));
                     return restore_from_backup(session, args);
                 });
}

}  // namespace vkt::profiles
