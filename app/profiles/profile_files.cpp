/*
 * Converts between the pedal's command records, profile files, backup files and the in-memory
 * ProfileData and PedalBackup. Every number read from JSON passes integer_in, which accepts whole
 * values in a range whatever their JSON number type. curve_problem and calibration_problem give
 * the user-facing reason a value is refused, and to_curve and to_calibration convert only values
 * those checks passed. Profile files are accepted in several layouts, while backups have one fixed
 * layout checked entry by entry. Helpers for command-line slot lists, timestamps, display names
 * and size-limited file reads sit alongside.
 */
#include "app/profiles/profile_files.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "core/expected.h"
#include "core/json_parse.h"
#include "core/utf8.h"

namespace vkt::profiles {
namespace {

using core::Expected;

// The only file version written or read: a profile file stating another version is refused, and so
// is a backup stating none or another.
constexpr int kFileVersion = 1;
constexpr const char* kGenerator = "Vektorik Configurator";
constexpr const char* kBackupType = "vkt_backup";
// The types a profile file may declare to be imported; the backup's own type is not among them, so
// a backup is never read as a profile.
constexpr std::array<const char*, 4> kAcceptedTypes = {"vkt_profile", "vkt_custom", "vkt_full", "vkt_shared"};
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// A JSON number that is a whole number within [low, high], as the interface's JavaScript sees it (2.0 is 2).
std::optional<std::int64_t> integer_in(const Json& value, std::int64_t low, std::int64_t high) {
    std::int64_t number = 0;
    // Unsigned values above the int64 maximum cannot be held and are refused before the cast.
    if (value.is_number_unsigned()) {
        auto unsigned_number = value.get<std::uint64_t>();
        if (unsigned_number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        number = static_cast<std::int64_t>(unsigned_number);
    } else if (value.is_number_integer()) {
        number = value.get<std::int64_t>();
    } else if (value.is_number_float()) {
        // A float must be finite and whole; the ±9.2e18 bound keeps the cast inside int64.
        // Example: 2.0 gives 2, while 2.5 and NaN give nothing.
        double real = value.get<double>();
        if (!std::isfinite(real) || std::floor(real) != real || real < -9.2e18 || real > 9.2e18)
            return std::nullopt;
        number = static_cast<std::int64_t>(real);
    } else {
        // Strings, booleans, null, arrays and objects are refused, so "5" as a string is not a
        // number here.
        return std::nullopt;
    }
    // Example: integer_in(70000, 0, 65535) gives nothing, and integer_in(-1, 0, 65535) gives
    // nothing too.
    if (number < low || number > high) return std::nullopt;
    return number;
}

bool present(const Json* value) {
    // A key set to null counts as absent, the same as a missing key.
    return value != nullptr && !value->is_null();
}

const Json* member(const Json& object, const char* key) {
    // Any non-object, null and arrays included, has no members, so callers can chain lookups
    // without checking types first.
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// Precondition: curve_problem found nothing in `checked`, so every point read here is a whole
// number in range; the dereference relies on it.
Curve to_curve(const Json& checked) {
    Curve curve{};
    for (std::size_t point = 0; point < curve.size(); ++point)
        curve[point] = static_cast<std::uint16_t>(*integer_in(checked[point], 0, 65535));
    return curve;
}

// Precondition: calibration_problem found nothing, i.e. the offset is any 32-bit value and the
// scale at least 1.
ChannelCalibration to_calibration(const Json& offset, const Json& scale) {
    return {static_cast<std::int32_t>(*integer_in(offset, kInt32Min, kInt32Max)),
            static_cast<std::int32_t>(*integer_in(scale, 1, kInt32Max))};
}

const Json* curve_of(const Json& file, std::size_t index) {
    // A curve under software.<channel>.curve wins. Otherwise a top-level curves array is taken by
    // channel index, where an index past its end gives nothing, or a curves object is taken by
    // channel key.
    const char* key = kChannelKeys[index];
    if (const Json* software = member(file, "software")) {
        const Json* entry = member(*software, key);
        if (entry && entry->is_object() && present(member(*entry, "curve"))) return member(*entry, "curve");
    }
    if (const Json* curves = member(file, "curves")) {
        if (curves->is_array()) return index < curves->size() ? &(*curves)[index] : nullptr;
        if (curves->is_object()) return member(*curves, key);
    }
    return nullptr;
}

struct CalibrationValues {
    Json offset;
    Json scale;
};

std::optional<CalibrationValues> calibration_of(const Json& file, std::size_t index) {
    // Software calibrations win when offset or scale is there; the other one may then be missing
    // and comes back as null, which calibration_problem refuses. Otherwise config's chN_offset and
    // chN_scale are used, N counting from 1. With neither, nothing is returned and the channel's
    // calibration stays out of the import.
    if (const Json* software = member(file, "software")) {
        const Json* entry = member(*software, kChannelKeys[index]);
        const Json* own = entry ? member(*entry, "calibration") : nullptr;
        if (own && own->is_object() && (present(member(*own, "offset")) || present(member(*own, "scale")))) {
            const Json* offset = member(*own, "offset");
            const Json* scale = member(*own, "scale");
            return CalibrationValues{offset ? *offset : Json(), scale ? *scale : Json()};
        }
    }
    const Json* config = member(file, "config");
    if (config && config->is_object()) {
        const Json* offset = member(*config, fmt::format("ch{}_offset", index + 1).c_str());
        const Json* scale = member(*config, fmt::format("ch{}_scale", index + 1).c_str());
        if (present(offset) || present(scale))
            return CalibrationValues{offset ? *offset : Json(), scale ? *scale : Json()};
    }
    return std::nullopt;
}

// The text of a JSON value as JavaScript's String() writes it in the interface's messages.
std::string shown(const Json& value) {
    // Null is written as "null" and strings without quotes: the string abc shows as abc, the
    // number 1.5 as 1.5.
    if (value.is_null()) return "null";
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

Json curve_json(const Curve& curve) {
    return Json(std::vector<std::uint16_t>(curve.begin(), curve.end()));
}

// Always three channels keyed by kChannelKeys. The flags choose which parts each entry holds, so
// an export without calibrations still has an entry per channel.
Json software_of(const ProfileData& profile, bool with_curves, bool with_calibrations) {
    Json software = Json::object();
    for (std::size_t index = 0; index < 3; ++index) {
        Json entry = Json::object();
        if (with_curves) entry["curve"] = curve_json(profile.curves[index]);
        if (with_calibrations)
            entry["calibration"] = {{"offset", profile.calibration[index].offset},
                                    {"scale", profile.calibration[index].scale}};
        software[kChannelKeys[index]] = std::move(entry);
    }
    return software;
}

Expected<Json> parse_document(std::string_view text) {
    auto parsed = core::parse_json(text);
    // Every parse failure gives the same kNotJson message, and the parser's own detail is dropped.
    if (!parsed) return std::unexpected(std::string(kNotJson));
    return std::move(*parsed);
}

}  // namespace

Json calibration_config(const ProfileData& profile) {
    // The argument of write_calibration: report_id 0, then the ch1 to ch3 offsets and scales, the
    // same keys profile_from_records reads back.
    Json config{{"report_id", 0}};
    for (std::size_t index = 0; index < 3; ++index)
        config[fmt::format("ch{}_offset", index + 1)] = profile.calibration[index].offset;
    for (std::size_t index = 0; index < 3; ++index)
        config[fmt::format("ch{}_scale", index + 1)] = profile.calibration[index].scale;
    return config;
}

Json curve_set_args(const ProfileData& profile) {
    // Channel indices 0, 1 and 2 map to accelerator, brake and clutch, matching kCurveKeys in
    // profile_from_records.
    return {{"accelerator", curve_json(profile.curves[0])},
            {"brake", curve_json(profile.curves[1])},
            {"clutch", curve_json(profile.curves[2])}};
}

Expected<ProfileData> profile_from_records(const Json& calibration, const Json& curve_set) {
    ProfileData profile;
    for (std::size_t index = 0; index < 3; ++index) {
        const Json* offset = member(calibration, fmt::format("ch{}_offset", index + 1).c_str());
        const Json* scale = member(calibration, fmt::format("ch{}_scale", index + 1).c_str());
        // Here any 32-bit offset and scale are taken; a missing key or a value that is not a whole
        // number marks the record incomplete.
        auto offset_value = offset ? integer_in(*offset, kInt32Min, kInt32Max) : std::nullopt;
        auto scale_value = scale ? integer_in(*scale, kInt32Min, kInt32Max) : std::nullopt;
        if (!offset_value || !scale_value)
            return std::unexpected("the pedal's calibration record is incomplete");
        profile.calibration[index] = {static_cast<std::int32_t>(*offset_value),
                                      static_cast<std::int32_t>(*scale_value)};
    }
    constexpr std::array<const char*, 3> kCurveKeys = {"accelerator", "brake", "clutch"};
    for (std::size_t index = 0; index < 3; ++index) {
        const Json* curve = member(curve_set, kCurveKeys[index]);
        // curve_problem must pass before to_curve, which dereferences the checked points.
        if (!curve || curve_problem(*curve)) return std::unexpected("the pedal's curve record is incomplete");
        profile.curves[index] = to_curve(*curve);
    }
    return profile;
}

bool ImportedProfile::has_curve() const {
    // True when at least one channel brought a curve, e.g. a file holding only a brake curve.
    return std::any_of(curves.begin(), curves.end(), [](const auto& curve) { return curve.has_value(); });
}

bool ImportedProfile::has_calibration() const {
    return std::any_of(calibrations.begin(), calibrations.end(),
                       [](const auto& value) { return value.has_value(); });
}

std::optional<std::string> normalize_pedal_id(std::string_view text) {
    std::string hex;
    // Every non-hex character is dropped and letters become capitals: "ab:cd-12" gives "ABCD12".
    // Text with no hex digit gives nothing rather than an empty string.
    for (char character : text)
        if (std::isxdigit(static_cast<unsigned char>(character)))
            hex += static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    if (hex.empty()) return std::nullopt;
    return hex;
}

std::optional<std::string> calibration_problem(const Json& offset, const Json& scale) {
    // The refused offset is quoted through shown, e.g. "the start point (abc) is not a sensor
    // value."
    if (!integer_in(offset, kInt32Min, kInt32Max))
        return fmt::format("the start point ({}) is not a sensor value.", shown(offset));
    // The scale must be whole and at least 1; zero or a negative scale gets the end-point message.
    if (!integer_in(scale, 1, kInt32Max)) return "the end point (100 %) must be above the start point (0 %).";
    return std::nullopt;
}

std::optional<std::string> curve_problem(const Json& curve) {
    // Exactly 17 points: a non-array, or an array of 16 or 18, is refused.
    if (!curve.is_array() || curve.size() != 17) return "the curve must have 17 points.";
    for (const auto& point : curve)
        if (!integer_in(point, 0, 65535)) return "the curve's points must be whole numbers from 0 to 65,535.";
    return std::nullopt;
}

Expected<ImportedProfile> read_profile_file(std::string_view text) {
    // The size is checked before parsing, so an oversized text is never parsed.
    if (text.size() > kProfileFileMaxBytes) return std::unexpected(std::string(kTooLarge));
    auto parsed = parse_document(text);
    if (!parsed) return std::unexpected(parsed.error());
    const Json& file = *parsed;
    const Json* type = member(file, "type");
    // The file must be an object whose type is one of kAcceptedTypes; anything else, backups
    // included, is not a profile.
    if (!file.is_object() || !type || !type->is_string() ||
        std::find(kAcceptedTypes.begin(), kAcceptedTypes.end(), type->get<std::string>()) ==
            kAcceptedTypes.end())
        return std::unexpected(std::string(kNotAProfile));
    // A newer format may mean its values differently; only the one this program knows is read.
    if (const Json* metadata = member(file, "metadata"); metadata && metadata->is_object()) {
        const Json* version = member(*metadata, "fileVersion");
        // A missing or null fileVersion is accepted, and 1.0 passes as well because integer_in
        // takes whole floats.
        if (present(version) && integer_in(*version, kFileVersion, kFileVersion) == std::nullopt)
            return std::unexpected(std::string(kNotAProfile));
    }
    ImportedProfile imported;
    // Each channel's curve and calibration are optional, but one that is present and bad refuses
    // the whole file, prefixed with that channel's label.
    for (std::size_t index = 0; index < 3; ++index) {
        auto refuse = [&](const std::string& problem) {
            return std::unexpected(
                fmt::format("This profile can't be imported. {}: {}", kChannelLabels[index], problem));
        };
        if (const Json* curve = curve_of(file, index); present(curve)) {
            if (auto problem = curve_problem(*curve)) return refuse(*problem);
            imported.curves[index] = to_curve(*curve);
        }
        if (auto calibration = calibration_of(file, index)) {
            if (auto problem = calibration_problem(calibration->offset, calibration->scale))
                return refuse(*problem);
            imported.calibrations[index] = to_calibration(calibration->offset, calibration->scale);
        }
    }
    if (const Json* metadata = member(file, "metadata"); metadata && metadata->is_object()) {
        if (const Json* uid = member(*metadata, "pedalUid"); uid && uid->is_string())
            imported.pedal_uid = normalize_pedal_id(uid->get<std::string>());
        if (const Json* firmware = member(*metadata, "firmware"); firmware && firmware->is_string()) {
            // Firmware text is trimmed and kept only when something remains.
            std::string trimmed(core::trim_unicode_space(firmware->get<std::string>()));
            if (!trimmed.empty()) imported.firmware = trimmed;
        }
    }
    return imported;
}

std::string profile_file_text(const ProfileData& profile, bool with_calibrations,
                              const ProfileFileAbout& about) {
    Json metadata{{"fileVersion", kFileVersion},
                  {"createdAt", about.created_at},
                  {"generator", kGenerator},
                  {"profileName", about.profile_name}};
    // Calibrations fit only the pedal they were measured on, so a file that holds them says which pedal.
    if (with_calibrations && about.pedal_uid) {
        metadata["pedalUid"] = *about.pedal_uid;
        // Firmware is written only together with the uid, under the same condition.
        if (about.firmware) metadata["firmware"] = *about.firmware;
    }
    // Exports always declare vkt_profile and write hardware as an empty object.
    Json file{{"metadata", std::move(metadata)},
              {"type", "vkt_profile"},
              {"software", software_of(profile, true, with_calibrations)},
              {"hardware", Json::object()}};
    // Indented by two spaces.
    return file.dump(2);
}

ProfileData with_import(ProfileData profile, const ImportedProfile& imported, bool with_calibrations) {
    for (std::size_t index = 0; index < 3; ++index) {
        // `profile`, taken by value, is the pedal's current profile; only channels the file
        // carried replace it, and calibrations only when asked, so a curve-only import keeps the
        // pedal's calibrations.
        if (imported.curves[index]) profile.curves[index] = *imported.curves[index];
        if (with_calibrations && imported.calibrations[index])
            profile.calibration[index] = *imported.calibrations[index];
    }
    return profile;
}

std::string backup_text(const PedalBackup& backup) {
    // The same keys read_backup expects: metadata with fileVersion, the backup type,
    // activeProfile, and profiles with full software for each slot.
    Json metadata{{"fileVersion", kFileVersion}, {"createdAt", backup.created_at}, {"generator", kGenerator}};
    if (backup.pedal_uid) metadata["pedalUid"] = *backup.pedal_uid;
    if (backup.firmware) metadata["firmware"] = *backup.firmware;
    Json profiles = Json::array();
    for (const auto& slot : backup.slots)
        profiles.push_back(
            {{"slot", slot.slot}, {"name", slot.name}, {"software", software_of(slot.profile, true, true)}});
    Json file{{"metadata", std::move(metadata)},
              {"type", kBackupType},
              {"activeProfile", backup.active_profile},
              {"profiles", std::move(profiles)}};
    // Pedal-wide settings are written only when the pedal had them; read_backup treats them as
    // optional.
    if (backup.brake_zero) file["brakeZero"] = *backup.brake_zero;
    if (backup.brake_linearization) file["brakeLinearization"] = *backup.brake_linearization;
    if (backup.input_response) file["inputResponse"] = *backup.input_response;
    return file.dump(2);
}

Expected<PedalBackup> read_backup(std::string_view text) {
    if (text.size() > kBackupMaxBytes)
        return std::unexpected("The file is too large to be a backup (more than 4 MB).");
    auto parsed = core::parse_json(text);
    // Unlike profile files, a backup that is not JSON keeps the parser's message.
    if (!parsed) return std::unexpected("The file is not a backup: it is not JSON (" + parsed.error() + ").");
    const Json& file = *parsed;
    const Json* type = member(file, "type");
    if (!type || *type != kBackupType) return std::unexpected("The file is not a backup of VKT Pedals.");
    const Json* metadata = member(file, "metadata");
    const Json* version = metadata ? member(*metadata, "fileVersion") : nullptr;
    // Metadata and its fileVersion are required here; once a version is found, metadata is known
    // to be non-null for the lookups below.
    if (!version || !integer_in(*version, kFileVersion, kFileVersion))
        return std::unexpected("The backup was written in a format this version does not know.");

    PedalBackup backup;
    if (const Json* uid = member(*metadata, "pedalUid"); uid && uid->is_string())
        backup.pedal_uid = normalize_pedal_id(uid->get<std::string>());
    if (const Json* firmware = member(*metadata, "firmware"); firmware && firmware->is_string())
        backup.firmware = firmware->get<std::string>();
    if (const Json* created = member(*metadata, "createdAt"); created && created->is_string())
        backup.created_at = created->get<std::string>();

    const Json* active = member(file, "activeProfile");
    // The active profile must be 1 to 10, so 0 is refused.
    auto active_slot = active ? integer_in(*active, 1, 10) : std::nullopt;
    if (!active_slot) return std::unexpected("The backup's active profile is not a profile from 1 to 10.");
    backup.active_profile = static_cast<int>(*active_slot);

    const Json* profiles = member(file, "profiles");
    // A backup must hold at least one profile, though not all ten.
    if (!profiles || !profiles->is_array() || profiles->empty())
        return std::unexpected("The backup holds no profiles.");
    std::set<int> seen;
    for (const auto& entry : *profiles) {
        const Json* slot_value = member(entry, "slot");
        auto slot = slot_value ? integer_in(*slot_value, 1, 10) : std::nullopt;
        if (!slot) return std::unexpected("A profile in the backup has no slot from 1 to 10.");
        int number = static_cast<int>(*slot);
        // A second entry for a slot already seen refuses the file.
        if (!seen.insert(number).second)
            return std::unexpected(fmt::format("The backup holds profile {} twice.", number));
        const Json* name = member(entry, "name");
        if (!name || !name->is_string())
            return std::unexpected(fmt::format("Profile {} has no name in the backup.", number));
        std::string name_text = name->get<std::string>();
        // The name must come back from utf8_lossy unchanged and be at most 15 bytes, counted in
        // bytes rather than characters.
        if (core::utf8_lossy(name_text) != name_text || name_text.size() > 15)
            return std::unexpected(fmt::format(
                "Profile {}'s name is not a name the pedal can store (15 bytes of text).", number));
        PedalBackup::Slot restored{number, name_text, {}};
        const Json* software = member(entry, "software");
        for (std::size_t index = 0; index < 3; ++index) {
            // Every channel needs both a curve and a calibration object; a missing offset or scale
            // becomes null, which calibration_problem refuses.
            const Json* channel = software ? member(*software, kChannelKeys[index]) : nullptr;
            const Json* curve = channel ? member(*channel, "curve") : nullptr;
            const Json* calibration = channel ? member(*channel, "calibration") : nullptr;
            auto refuse = [&](const std::string& problem) {
                return std::unexpected(
                    fmt::format("Profile {}, {}: {}", number, kChannelLabels[index], problem));
            };
            if (!curve) return refuse("the backup has no curve.");
            if (auto problem = curve_problem(*curve)) return refuse(*problem);
            if (!calibration || !calibration->is_object()) return refuse("the backup has no calibration.");
            const Json* offset = member(*calibration, "offset");
            const Json* scale = member(*calibration, "scale");
            Json offset_value = offset ? *offset : Json();
            Json scale_value = scale ? *scale : Json();
            if (auto problem = calibration_problem(offset_value, scale_value)) return refuse(*problem);
            restored.profile.curves[index] = to_curve(*curve);
            restored.profile.calibration[index] = to_calibration(offset_value, scale_value);
        }
        backup.slots.push_back(std::move(restored));
    }
    // Sorted by slot, so the order in the file does not change the order of restores or of
    // differences.
    std::sort(backup.slots.begin(), backup.slots.end(),
              [](const auto& a, const auto& b) { return a.slot < b.slot; });

    if (const Json* zero = member(file, "brakeZero"); present(zero)) {
        // 16777215 is the largest 24-bit value, as the message says.
        auto value = integer_in(*zero, 0, 16777215);
        if (!value) return std::unexpected("The backup's brake zero is not a 24-bit sensor reading.");
        backup.brake_zero = static_cast<std::uint32_t>(*value);
    }
    if (const Json* table = member(file, "brakeLinearization"); present(table)) {
        // Only the shape is checked here; settings_refusal checks the contents against the pedal
        // before a restore.
        if (!table->is_object()) return std::unexpected("The backup's brake linearization is not a table.");
        backup.brake_linearization = *table;
    }
    if (const Json* response = member(file, "inputResponse"); present(response)) {
        if (!response->is_object()) return std::unexpected("The backup's input response is not a setting.");
        backup.input_response = *response;
    }
    return backup;
}

Expected<std::vector<int>> parse_slot_list(std::string_view text) {
    auto number = [](std::string_view part) -> std::optional<int> {
        // A part is one or two ASCII digits valued 1 to 10: "01" passes as 1, while "", " 1", "+1"
        // and "11" do not.
        if (part.empty() || part.size() > 2 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        int value = std::stoi(std::string(part));
        if (value < 1 || value > 10) return std::nullopt;
        return value;
    };
    // A set keeps the result sorted and without repeats: "3,1-2,2" gives 1, 2, 3.
    std::set<int> slots;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        std::string_view part =
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        // Only the first dash splits, so in "1-2-3" the end part is "2-3" and the range is
        // refused.
        std::size_t dash = part.find('-');
        if (dash == std::string_view::npos) {
            // An empty part, as in "1," or an empty text, is refused here.
            auto slot = number(part);
            if (!slot) return std::unexpected(fmt::format("\"{}\" is not a profile from 1 to 10", part));
            slots.insert(*slot);
        } else {
            auto first = number(part.substr(0, dash));
            auto last = number(part.substr(dash + 1));
            if (!first || !last)
                return std::unexpected(fmt::format("\"{}\" is not a range of profiles from 1 to 10", part));
            // E.g. "5-3" is refused, while "3-3" gives just 3.
            if (*first > *last) return std::unexpected(fmt::format("the range \"{}\" runs backwards", part));
            for (int slot = *first; slot <= *last; ++slot) slots.insert(slot);
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return std::vector<int>(slots.begin(), slots.end());
}

std::string iso_time_now() {
    // Whole milliseconds since the epoch; their difference from the whole second gives the
    // three-digit fraction.
    auto now = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    auto seconds = std::chrono::time_point_cast<std::chrono::seconds>(now);
    auto milliseconds = (now - seconds).count();
    std::time_t time = std::chrono::system_clock::to_time_t(seconds);
    std::tm utc{};
    // gmtime_r is the POSIX thread-safe form, giving UTC, which the trailing Z marks.
    gmtime_r(&time, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                       utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, milliseconds);
}

std::string display_name(const std::string& name, int slot) {
    std::string fallback = fmt::format("Profile {}", slot);
    // A blank name, or this slot's default "Profile N" or "Preset N", shows as "Profile N":
    // "Preset 3" in slot 3 shows "Profile 3", but in slot 4 stays "Preset 3".
    auto first = name.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || name == fallback || name == fmt::format("Preset {}", slot))
        return fallback;
    return name;
}

core::Expected<std::string> read_text_file(const std::string& path, std::size_t limit,
                                           const std::string& too_large) {
    std::error_code error;
    // The size is read before opening, so a file over `limit` is refused unread, with the caller's
    // too_large message.
    auto size = std::filesystem::file_size(path, error);
    if (error) return std::unexpected(fmt::format("Could not read {}: {}", path, error.message()));
    if (size > limit) return std::unexpected(too_large);
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // An ifstream that could not be opened is caught here, with a message that gives no system
    // reason.
    if (!file) return std::unexpected(fmt::format("Could not read {}", path));
    return text.str();
}

}  // namespace vkt::profiles
