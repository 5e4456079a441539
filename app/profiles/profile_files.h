// The files the command line reads and writes: the interface's profile file (".vkt", one profile's curves and
// calibrations) and the backup of a whole pedal (ten profiles with their names, and the pedal-wide brake and
// input settings). Each has one reader and one writer; the readers check every value the way the pedal's
// commands would, so that a file refused here never reaches the pedal.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "core/json.h"

namespace vkt::profiles {

using Curve = std::array<std::uint16_t, 17>;

// Index 0 clutch (ch1), 1 brake (ch2), 2 throttle (ch3).
inline constexpr std::array<const char*, 3> kChannelKeys = {"clutch", "brake", "throttle"};
inline constexpr std::array<const char*, 3> kChannelLabels = {"Clutch", "Brake", "Throttle"};

struct ChannelCalibration {
    std::int32_t offset = 0;
    std::int32_t scale = 1;
    bool operator==(const ChannelCalibration&) const = default;
};

// A preset slot's calibration and curves, channel by channel.
struct ProfileData {
    std::array<ChannelCalibration, 3> calibration{};
    std::array<Curve, 3> curves{};
    bool operator==(const ProfileData&) const = default;
};

// The pedal's records and ours: CalibrationConfig and CurveSet (whose keys keep index 0 in `accelerator` and
// index 2 in `clutch`).
Json calibration_config(const ProfileData& profile);
Json curve_set_args(const ProfileData& profile);
core::Expected<ProfileData> profile_from_records(const Json& calibration, const Json& curve_set);

// The interface's texts, so that a refused file reads the same in both.
inline constexpr std::string_view kNotJson = "Failed to read file. It might be corrupted.";
inline constexpr std::string_view kNotAProfile = "Invalid profile format.";
inline constexpr std::string_view kTooLarge = "This file is too large to be a profile (more than 1 MB).";
inline constexpr std::size_t kProfileFileMaxBytes = 1048576;

struct ImportedProfile {
    std::array<std::optional<Curve>, 3> curves;
    std::array<std::optional<ChannelCalibration>, 3> calibrations;
    std::optional<std::string> pedal_uid;  // hex digits in capitals
    std::optional<std::string> firmware;
    bool has_curve() const;
    bool has_calibration() const;
};

// The profile file's text, read as the interface reads it (the older forms included); the error is the text
// the user is shown.
core::Expected<ImportedProfile> read_profile_file(std::string_view text);

struct ProfileFileAbout {
    std::string profile_name;
    std::string created_at;  // ISO-8601, as written by the interface: 2026-01-02T03:04:05.678Z
    std::optional<std::string> pedal_uid;
    std::optional<std::string> firmware;
};
// The file of `profile`: all three curves, and the calibrations too when asked (then with the pedal they were
// measured on, when known). Two-space indentation, as the interface writes it.
std::string profile_file_text(const ProfileData& profile, bool with_calibrations,
                              const ProfileFileAbout& about);
// `profile` with the file's curves, and its calibrations when asked.
ProfileData with_import(ProfileData profile, const ImportedProfile& imported, bool with_calibrations);

// The pedal identifier as the interface keeps it: hex digits only, in capitals; nothing when none remain.
std::optional<std::string> normalize_pedal_id(std::string_view text);
// Why the pedal would refuse or mangle these values, as the interface words it; nothing when they may go.
std::optional<std::string> calibration_problem(const Json& offset, const Json& scale);
std::optional<std::string> curve_problem(const Json& curve);

// A backup of everything a pedal stores for its owner. Settings the pedal's firmware does not have are
// absent.
struct PedalBackup {
    struct Slot {
        int slot = 0;  // 1 to 10
        std::string name;
        ProfileData profile;
    };
    std::optional<std::string> pedal_uid;
    std::optional<std::string> firmware;
    std::string created_at;
    int active_profile = 1;
    std::vector<Slot> slots;  // in slot order, each slot once
    std::optional<std::uint32_t> brake_zero;
    std::optional<Json> brake_linearization;  // BrakeLinearization
    std::optional<Json> input_response;       // InputResponse
};

inline constexpr std::size_t kBackupMaxBytes = 4 * 1048576;
// The whole text of the file at `path`, refused with `too_large` when it is over `limit` bytes, before it is
// read.
core::Expected<std::string> read_text_file(const std::string& path, std::size_t limit,
                                           const std::string& too_large);
std::string backup_text(const PedalBackup& backup);
// Every value checked before anything is written: an error names what is wrong and where.
core::Expected<PedalBackup> read_backup(std::string_view text);

// "1,3-5" as the slots 1, 3, 4, 5 in order, each once; the error says what is wrong with the list.
core::Expected<std::vector<int>> parse_slot_list(std::string_view text);

// The name the interface shows for a profile: its own, or "Profile N" for an empty or factory name.
std::string display_name(const std::string& name, int slot);

// Now as the interface writes times: UTC with milliseconds.
std::string iso_time_now();

}  // namespace vkt::profiles
