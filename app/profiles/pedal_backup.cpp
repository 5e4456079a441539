/*
 * Builds whole-pedal backups and writes them back, using PedalSession's calls. read_pedal_backup
 * gathers the ten slots, the active profile and whichever pedal-wide settings the firmware version
 * offers. settings_refusal and settings_unsupported check a backup against the pedal before
 * anything is sent. restore_backup then writes the profiles, optionally the settings, and finally
 * the active profile, reading each one back. differences compares two backups, such as one read
 * before and one after a firmware update, and every step stops at the first problem and returns it
 * as a Problem.
 */
#include "app/profiles/pedal_backup.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "pedal/protocol.h"
#include "pedal/records_json.h"

namespace vkt::profiles {
namespace {

// Compared as values: a backup written by hand may list the keys in another order.
bool same_value(const Json& a, const Json& b) {
    // Dumping and reparsing into nlohmann::json, whose objects keep their keys sorted, makes the
    // result independent of the order the keys were held in; numbers and arrays still compare
    // element by element.
    return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump());
}

// Both optionals must hold a value, and the caller checks that first. Json settings go through
// same_value, while plain values such as the brake zero compare with ==.
template <typename T>
bool same_setting(const std::optional<T>& before, const std::optional<T>& now) {
    if constexpr (std::is_same_v<T, Json>)
        return same_value(*before, *now);
    else
        return *before == *now;
}

}  // namespace

Step<PedalBackup> read_pedal_backup(PedalSession& session) {
    PedalBackup saved;
    // The header fields are filled first; pedal_uid and firmware_version cannot end the backup, so
    // a pedal that gives no identifier still backs up, just without a uid.
    saved.created_at = iso_time_now();
    saved.pedal_uid = session.pedal_uid();
    saved.firmware = session.firmware_version();
    auto active = session.active_profile();
    // Reading the active profile is the first call whose failure ends the backup.
    if (!active) return std::unexpected(active.error());
    saved.active_profile = *active;
    // Slots 1 to 10 are read in order, each as calibration, curves and then name. A failure on any
    // slot drops the whole backup and names the slot, e.g. "Profile 4 didn't read: ...".
    for (int slot = 1; slot <= 10; ++slot) {
        auto profile = session.read_profile(slot);
        if (!profile)
            return std::unexpected(Problem{
                Failure::Failed, fmt::format("Profile {} didn't read: {}", slot, profile.error().message)});
        auto name = session.read_name(slot);
        if (!name)
            return std::unexpected(Problem{Failure::Failed, fmt::format("Profile {}'s name didn't read: {}",
                                                                        slot, name.error().message)});
        saved.slots.push_back({slot, *name, *profile});
    }
    // Brake zero and brake linearization exist from firmware 1.1.0, the input response from 1.2.0.
    // On older firmware these optionals stay empty, so backup_text leaves them out and a restore
    // never writes them.
    if (session.has_feature_since("1.1.0")) {
        auto zero = session.call("read_brake_zero");
        if (!zero.ok())
            return std::unexpected(
                Problem{Failure::Failed, "The brake zero didn't read: " + zero.error_text()});
        // read_backup later accepts a brake zero only within 0 to 16777215.
        saved.brake_zero = zero.value().get<std::uint32_t>();
        auto table = session.call("read_brake_linearization");
        if (!table.ok())
            return std::unexpected(
                Problem{Failure::Failed, "The brake linearization didn't read: " + table.error_text()});
        saved.brake_linearization = table.value();
    }
    if (session.has_feature_since("1.2.0")) {
        auto response = session.call("read_input_response");
        if (!response.ok())
            return std::unexpected(
                Problem{Failure::Failed, "The input response didn't read: " + response.error_text()});
        saved.input_response = response.value();
    }
    return saved;
}

// Nothing is written here: session.refusal gives the registry's argument check for each command.
// The protocol encoders are then tried on the decoded table, so a value that passes the argument
// check but cannot be encoded is also caught. The first problem is returned, checked in the order
// brake zero, linearization, input response.
std::optional<std::string> settings_refusal(PedalSession& session, const PedalBackup& backup) {
    if (backup.brake_zero && session.refusal("write_brake_zero", {{"zeroRaw", *backup.brake_zero}}))
        return "The backup's brake zero is not one the pedal takes.";
    if (backup.brake_linearization) {
        if (auto refused = session.refusal("write_brake_linearization",
                                           {{"linearization", *backup.brake_linearization}}))
            return "The backup's brake linearization is not one the pedal takes: " + *refused;
        auto encoded = pedal::protocol::encode_brake_linearization(
            pedal::brake_linearization_from_json(*backup.brake_linearization));
        if (!encoded) return "The backup's brake linearization: " + encoded.error();
    }
    if (backup.input_response) {
        if (auto refused = session.refusal("write_input_response", {{"response", *backup.input_response}}))
            return "The backup's input response is not one the pedal takes: " + *refused;
        auto encoded =
            pedal::protocol::encode_input_response(pedal::input_response_from_json(*backup.input_response));
        if (!encoded) return "The backup's input response: " + encoded.error();
    }
    return std::nullopt;
}

// Example: a backup holding a brake zero, checked against firmware 1.0.0, gets the first message;
// its advice, --slots 1-10, asks for a restore of the profiles alone.
std::optional<std::string> settings_unsupported(PedalSession& session, const PedalBackup& backup) {
    if ((backup.brake_zero || backup.brake_linearization) && !session.has_feature_since("1.1.0"))
        return fmt::format(
            "This pedal's firmware ({}) stores no brake zero or brake linearization; restore the profiles "
            "alone with --slots 1-10.",
            session.firmware_version());
    if (backup.input_response && !session.has_feature_since("1.2.0"))
        return fmt::format(
            "This pedal's firmware ({}) stores no input response; restore the profiles alone with --slots "
            "1-10.",
            session.firmware_version());
    return std::nullopt;
}

Step<Restored> restore_backup(PedalSession& session, const PedalBackup& backup, const std::vector<int>& slots,
                              bool with_settings) {
    Restored restored;
    // Every failure goes through stopped, which adds what was already written. E.g. failing on
    // slot 3 after slots 1 and 2 gives "... (profiles 1, 2 were restored before this)."; settings
    // already written are not listed there.
    auto stopped = [&](const Problem& problem) {
        std::string done = restored.profiles.empty()
                               ? "nothing was restored"
                               : fmt::format("profiles {} were restored", fmt::join(restored.profiles, ", "));
        return std::unexpected(
            Problem{problem.kind, fmt::format("{} ({} before this).", problem.message, done)});
    };
    // Each slot is written without being made active; the active profile is set only once, at the
    // end, and only when settings are restored.
    for (int slot : slots) {
        const PedalBackup::Slot* entry = nullptr;
        // A linear search; read_backup refuses duplicate slots, so a parsed backup has at most one
        // match.
        for (const auto& candidate : backup.slots)
            if (candidate.slot == slot) entry = &candidate;
        // A slot asked for but missing from the backup stops the restore, and the slots before it
        // stay written.
        if (!entry) return stopped({Failure::Failed, fmt::format("The backup holds no profile {}.", slot)});
        auto written = session.write_profile(slot, entry->profile, false);
        if (!written) return stopped(written.error());
        auto named = session.write_name(slot, entry->name);
        if (!named) return stopped(named.error());
        restored.profiles.push_back(slot);
    }
    // Without settings, the pedal keeps whatever active profile it had.
    if (!with_settings) return restored;

    // Each setting is written, then read back and compared with the backup.
    auto write_and_compare = [&](const char* write, const char* key, const Json& value, const char* read,
                                 const char* label) -> std::optional<Problem> {
        auto written = session.call(write, {{key, value}});
        if (!written.ok())
            return Problem{Failure::Failed,
                           fmt::format("The {} was refused: {}", label, written.error_text())};
        auto kept = session.call(read);
        if (!kept.ok())
            return Problem{Failure::Failed,
                           fmt::format("The {} didn't read back: {}", label, kept.error_text())};
        // same_value ignores key order, so a hand-written table in another order still counts as
        // kept; the read back follows the write at once, with no store delay.
        if (!same_value(kept.value(), value))
            return Problem{Failure::Failed, fmt::format("The pedal didn't keep the {}", label)};
        return std::nullopt;
    };
    // Settings are written in the order of the header's constants; one the backup does not hold is
    // skipped and not listed in restored.settings.
    if (backup.brake_zero) {
        if (auto problem = write_and_compare("write_brake_zero", "zeroRaw", *backup.brake_zero,
                                             "read_brake_zero", "brake zero"))
            return stopped(*problem);
        restored.settings.push_back(kBrakeZero);
    }
    if (backup.brake_linearization) {
        if (auto problem =
                write_and_compare("write_brake_linearization", "linearization", *backup.brake_linearization,
                                  "read_brake_linearization", "brake linearization"))
            return stopped(*problem);
        restored.settings.push_back(kBrakeLinearization);
    }
    if (backup.input_response) {
        if (auto problem = write_and_compare("write_input_response", "response", *backup.input_response,
                                             "read_input_response", "input response"))
            return stopped(*problem);
        restored.settings.push_back(kInputResponse);
    }
    // The active profile comes last, once every profile it may point to is written; activate
    // checks both the active calibration and the active curve.
    auto activated = session.activate(backup.active_profile);
    if (!activated) return stopped(activated.error());
    restored.settings.push_back(kActiveProfile);
    return restored;
}

Differences differences(const PedalBackup& backup, const PedalBackup& now) {
    Differences found;
    // A backup slot missing from `now` counts as differing; slots found only in `now` are not
    // reported.
    for (const auto& before : backup.slots) {
        bool same = false;
        for (const auto& current : now.slots)
            if (current.slot == before.slot)
                same = current.name == before.name && current.profile == before.profile;
        if (!same) found.profiles.push_back(before.slot);
    }
    // A setting the new firmware does not have cannot have been lost by it, nor be written back.
    auto compare = [&](const auto& before, const auto& current, const char* name) {
        // E.g. a brake zero present in `now` but absent from a backup made on 1.0.0 firmware is
        // not reported.
        if (before && current && !same_setting(before, current)) found.settings.push_back(name);
    };
    compare(backup.brake_zero, now.brake_zero, kBrakeZero);
    compare(backup.brake_linearization, now.brake_linearization, kBrakeLinearization);
    compare(backup.input_response, now.input_response, kInputResponse);
    // Both backups always hold an active profile, so it is compared every time.
    if (backup.active_profile != now.active_profile) found.settings.push_back(kActiveProfile);
    return found;
}

}  // namespace vkt::profiles
