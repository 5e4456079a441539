/*
 * Runs one subcommand from the command line, using the same App, state objects and registered
 * commands as the window, and exits with a status code. run_command_line parses and checks the
 * words, builds the HID back end and an App with no desktop, and gives run_subcommand a
 * PedalSession whose calls go through the command host and wait for each answer. Each subcommand
 * writes its answer through Output, which prints either text for people or one JSON document per
 * answer, and returns the exit status. When the simulated pedal has a memory file, the file's
 * reports are replayed before the App exists and the pedal's stored reports are written back after
 * the App is gone.
 */
#include "app/cli/cli.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <fstream>
#include <future>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "app/app.h"
#include "app/cli/arguments.h"
#include "app/options.h"
#include "app/profiles/pedal_backup.h"
#include "app/profiles/pedal_session.h"
#include "app/profiles/profile_files.h"
#include "app/profiles/update_backup.h"
#include "core/app_identity.h"
#include "core/expected.h"
#include "core/file_write.h"
#include "core/logger.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/version.h"
#include "pedal/hid_service.h"
#include "pedal/protocol.h"
#include "pedal/records_json.h"
#include "pedal/simulated_pedal.h"
#include "services/net/server.h"
#include "services/stats/stats_state.h"

namespace vkt::cli {
namespace {

using namespace profiles;

// Set by the SIGINT and SIGTERM handler and read by the live loop; it is never cleared, so once
// set it stays set for the rest of the process.
std::atomic<bool> interrupted{false};

// Declared extern "C" so it can be installed as a C signal handler; it only stores to the atomic
// flag.
extern "C" void on_interrupt(int) {
    interrupted = true;
}

// Where a subcommand's answer goes: text for people, or one JSON document (or line) for scripts.
class Output {
  public:
    // Every subcommand calls both text and document. In JSON mode only document prints, and in
    // text mode only text prints.
    explicit Output(bool json) : json_(json) {}
    bool json() const { return json_; }
    void text(const std::string& line) {
        if (!json_) std::cout << line << '\n';
    }
    // Flushed after every document so that each "live" reading reaches a pipe as its own line at
    // once.
    void document(const Json& value) {
        // Compact output on one line; invalid UTF-8 in strings is replaced rather than making dump
        // throw.
        if (json_)
            std::cout << value.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n' << std::flush;
    }
    // In JSON mode the error goes to stdout as {"error": message}; otherwise it goes to stderr
    // with an "Error:" prefix. The Failure kind's value is returned as the process exit status.
    int fail(const Problem& problem) {
        if (json_)
            document({{"error", problem.message}});
        else
            std::cerr << "Error: " << problem.message << '\n';
        return static_cast<int>(problem.kind);
    }
    int fail(Failure kind, const std::string& message) { return fail(Problem{kind, message}); }

  private:
    bool json_;
};

// Accepts one or two digits naming 1 to 10: "3" and "03" give 3, while "0", "11", "+3" and "" give
// nothing. The length check comes before stoi, so stoi never meets a long number.
std::optional<int> slot_operand(const std::string& word) {
    if (word.empty() || word.size() > 2 || !std::all_of(word.begin(), word.end(), ::isdigit))
        return std::nullopt;
    int slot = std::stoi(word);
    if (slot < 1 || slot > 10) return std::nullopt;
    return slot;
}

// With curves set, each channel key maps to that channel's curve points as a plain number array;
// otherwise it maps to the calibration's offset and scale.
Json channels_json(const ProfileData& profile, bool curves) {
    Json channels = Json::object();
    for (std::size_t index = 0; index < 3; ++index) {
        if (curves)
            channels[kChannelKeys[index]] =
                std::vector<std::uint16_t>(profile.curves[index].begin(), profile.curves[index].end());
        else
            channels[kChannelKeys[index]] = {{"offset", profile.calibration[index].offset},
                                             {"scale", profile.calibration[index].scale}};
    }
    return channels;
}

// ---- devices
// -------------------------------------------------------------------------------------------------

int devices(PedalSession& session, Output& out) {
    // Lists first, then decides what to report. Finding the pedal by vendor and product id leads
    // to a connect attempt, which shows whether this user may open it.
    auto scan = session.call("scan_for_devices");
    if (!scan.ok())
        return out.fail(Failure::Failed, "The USB devices could not be listed: " + scan.error_text());
    Json listed = Json::array();
    bool found = false;
    for (const auto& device : scan.value()) {
        // A device missing vid or pid counts as 0 and is never the pedal.
        bool is_pedal = device.value("vid", 0) == pedal::kPedalVendorId &&
                        device.value("pid", 0) == pedal::kPedalProductId;
        found = found || is_pedal;
        Json entry = device;
        entry["pedal"] = is_pedal;
        listed.push_back(entry);
    }
    // All three stay null when no pedal is listed, so scripts can tell "not tried" from "failed".
    Json access{{"canOpen", nullptr}, {"problem", nullptr}, {"fix", nullptr}};
    if (found) {
        // Opening the pedal is the check for access: the connect result becomes canOpen.
        auto connected =
            session.call("connect_device", {{"vid", pedal::kPedalVendorId}, {"pid", pedal::kPedalProductId}});
        access["canOpen"] = connected.ok();
        if (!connected.ok()) {
            access["problem"] = connected.error_text();
            // The manual fix is only added when the access status names manualCommands.
            auto status = session.call("usb_access_status");
            if (status.ok() && status.value().contains("manualCommands"))
                access["fix"] = status.value()["manualCommands"];
        }
    }
    out.document({{"devices", listed}, {"pedalFound", found}, {"access", access}});
    if (!out.json()) {
        if (listed.empty()) out.text("No USB devices of the pedal's maker.");
        for (const auto& device : listed)
            out.text(fmt::format("{:04x}:{:04x}  {} {}{}{}", device["vid"].get<int>(),
                                 device["pid"].get<int>(), device["manufacturer"].get<std::string>(),
                                 device["product"].get<std::string>(),
                                 device["serial_number"].get<std::string>().empty()
                                     ? ""
                                     : " (serial " + device["serial_number"].get<std::string>() + ")",
                                 device["pedal"].get<bool>() ? "  [VKT pedal]" : ""));
        if (!found) {
            // Goes to stderr so stdout keeps only the device list.
            std::cerr << "No VKT pedal is connected.\n";
        } else if (access["canOpen"].get<bool>()) {
            out.text("This user may open the pedal.");
        } else {
            out.text("This user may not open the pedal: " + access["problem"].get<std::string>());
            if (access["fix"].is_string()) out.text("To allow it, run:\n" + access["fix"].get<std::string>());
        }
    }
    // 3 when no pedal was listed, 1 when it could not be opened, 0 when it could.
    if (!found) return kExitNoPedal;
    return access["canOpen"].get<bool>() ? kExitDone : kExitFailed;
}

// ---- info
// ----------------------------------------------------------------------------------------------------

int info(PedalSession& session, Output& out) {
    // The firmware report is read first; the pedal's uid and its profile's name are allowed to be
    // missing, but the active profile is not.
    auto firmware = session.call("read_firmware_info");
    if (!firmware.ok()) return out.fail(Failure::Failed, firmware.error_text());
    auto uid = session.pedal_uid();
    auto active = session.active_profile();
    if (!active) return out.fail(active.error());
    auto name = session.read_name(*active);
    std::string version = session.firmware_version();
    // Each feature paired with the first firmware version that has it; has_feature_since compares
    // the pedal's firmware with that version.
    static const std::vector<std::pair<const char*, const char*>> kFeatures = {
        {"brakeZeroOnPedal", "1.1.0"},
        {"brakeLinearization", "1.1.0"},
        {"inputDiagnostics", "1.2.0"},
        {"inputResponse", "1.2.0"},
        {"lowReadingsDisconnect", "1.2.0"}};
    Json features = Json::array();
    for (const auto& [feature, since] : kFeatures)
        if (session.has_feature_since(since)) features.push_back(feature);
    const Json& report = firmware.value();
    // "reported" is false when the report is not an object, and the version shown then comes from
    // the session's firmware version alone.
    Json firmware_json{{"version", version}, {"reported", report.is_object()}};
    if (report.is_object()) {
        firmware_json["buildId"] = report["buildId"];
        firmware_json["signingKey"] = report["signingKey"];
        // The configurator version the firmware needs, built from its two integer fields as
        // "MAJOR.MINOR".
        firmware_json["minApp"] =
            fmt::format("{}.{}", report["minAppMajor"].get<int>(), report["minAppMinor"].get<int>());
    }
    // A name that did not read is passed as "" so the slot's default name is shown.
    std::string shown_name = display_name(name ? *name : "", *active);
    out.document({{"pedalUid", uid ? Json(*uid) : Json()},
                  {"firmware", firmware_json},
                  {"activeProfile", {{"slot", *active}, {"name", shown_name}}},
                  {"features", features}});
    out.text(fmt::format("Pedal:          {}", uid ? *uid : "(its id did not read)"));
    if (report.is_object())
        out.text(fmt::format(
            "Firmware:       {} (build {}, key {}, needs configurator {}+)", version,
            report["buildId"].get<std::string>(),
            report["signingKey"].is_string() ? report["signingKey"].get<std::string>() : "not named",
            firmware_json["minApp"].get<std::string>()));
    else
        out.text(fmt::format("Firmware:       {} (the pedal does not report its version)", version));
    out.text(fmt::format("Active profile: P{} ({})", *active, shown_name));
    std::vector<std::string> feature_names;
    for (const auto& feature : features) feature_names.push_back(feature.get<std::string>());
    out.text(fmt::format("Features:       {}",
                         feature_names.empty() ? "none" : fmt::format("{}", fmt::join(feature_names, ", "))));
    return kExitDone;
}

// ---- live
// ----------------------------------------------------------------------------------------------------

std::string bar(double fraction, int width) {
    fraction = std::clamp(fraction, 0.0, 1.0);
    auto filled = std::lround(fraction * width);
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(width - filled), '.') + "]";
}

// Reads live values until Ctrl+C, or until the number of readings asked for. In a terminal the
// three lines are redrawn in place; otherwise, and in JSON mode, each reading is appended.
int live(PedalSession& session, Output& out, const Arguments& arguments) {
    // -1 means no limit; --once makes it 1 and --count overrides --once when both are given.
    long count = -1;
    if (arguments.has("--once")) count = 1;
    if (arguments.has("--count")) {
        const std::string& value = arguments.options.at("--count");
        char* end = nullptr;
        count = std::strtol(value.c_str(), &end, 10);
        // Refuses an empty value, trailing characters, or a number below 1: "5x" and "0" are usage
        // errors.
        if (value.empty() || *end != '\0' || count < 1)
            return out.fail(Failure::Usage, "--count takes a whole number above 0");
    }
    // Redrawing in place needs a terminal and text output.
    bool terminal = isatty(STDOUT_FILENO) && !out.json();
    // With these handlers Ctrl+C ends the loop and the command exits with 0 instead of being
    // killed.
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
    // The time of the first failing read in a run of failures; a successful read ends the run.
    auto first_error = std::chrono::steady_clock::time_point{};
    bool in_error = false;
    bool drawn = false;
    long shown = 0;
    while (!interrupted && (count < 0 || shown < count)) {
        auto values = session.call("read_live_values");
        if (!values.ok()) {
            std::string error = values.error_text();
            // An empty input queue only means the pedal has not sent its next report yet.
            if (error.find("No data received") != std::string::npos) continue;
            auto now = std::chrono::steady_clock::now();
            if (!in_error) {
                in_error = true;
                first_error = now;
            }
            // Only after 2 seconds of reads that keep failing does the command give up with the
            // no-pedal status, ending any drawn block with a newline first.
            if (now - first_error >= std::chrono::milliseconds(2000)) {
                if (drawn) std::cout << '\n';
                return out.fail(Failure::NoPedal, "The pedal stopped answering: " + error);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // A good read ends the run of errors, so the next failure starts a new 2-second window.
        in_error = false;
        const Json& raw = values.value()["raw"];
        const Json& axes = values.value()["gamepad"];
        Json reading = Json::object();
        for (std::size_t index = 0; index < 3; ++index)
            reading[kChannelKeys[index]] = {{"raw", raw[fmt::format("ch{}", index + 1)]},
                                            {"output", axes[fmt::format("axis_{}", index + 1)]}};
        ++shown;
        if (out.json()) {
            out.document(reading);
        } else {
            std::string block;
            if (terminal && drawn) block += "\x1b[3F";  // back to the first channel's line
            for (std::size_t index = 0; index < 3; ++index) {
                const Json& channel = reading[kChannelKeys[index]];
                auto output = channel["output"].get<std::uint32_t>();
                // The output is shown against the 16-bit range: 32768 of 65535 shows as 50%; on a
                // terminal "\x1b[K" clears what the previous, longer line left behind.
                block += fmt::format("{:<9}raw {:>8}  out {:>5} {} {:>3}%{}\n", kChannelLabels[index],
                                     channel["raw"].get<std::uint32_t>(), output, bar(output / 65535.0, 30),
                                     std::lround(output * 100.0 / 65535.0), terminal ? "\x1b[K" : "");
            }
            // Off a terminal the readings are separated by a blank line, except for a single
            // reading.
            if (!terminal && count != 1) block += '\n';
            std::cout << block << std::flush;
            drawn = true;
        }
        // No sleep after the last reading asked for, so --once returns at once.
        if (count < 0 || shown < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(terminal ? 50 : 100));
    }
    // Restores the default handlers so a later Ctrl+C ends the process as usual.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    return kExitDone;
}

// ---- profile
// ---------------------------------------------------------------------------------------------------

int profile_list(PedalSession& session, Output& out) {
    // The active profile must read; a name that does not read is shown as the default name.
    auto active = session.active_profile();
    if (!active) return out.fail(active.error());
    Json profiles = Json::array();
    // Slots are numbered 1 to 10, as slot_operand accepts them.
    for (int slot = 1; slot <= 10; ++slot) {
        auto name = session.read_name(slot);
        // As the interface does, a name that does not read shows the default.
        std::string stored = name ? *name : "";
        // "name" is what is stored, possibly empty; "displayName" is what people see.
        profiles.push_back({{"slot", slot},
                            {"name", stored},
                            {"displayName", display_name(stored, slot)},
                            {"active", slot == *active}});
    }
    out.document({{"active", *active}, {"profiles", profiles}});
    for (const auto& profile : profiles)
        out.text(fmt::format("{} P{:<2}  {}", profile["active"].get<bool>() ? "*" : " ",
                             profile["slot"].get<int>(), profile["displayName"].get<std::string>()));
    return kExitDone;
}

// Unlike the list, a name that does not read is an error here, as is the profile or the active
// slot.
int profile_show(PedalSession& session, Output& out, int slot) {
    auto profile = session.read_profile(slot);
    if (!profile) return out.fail(profile.error());
    auto name = session.read_name(slot);
    if (!name) return out.fail(name.error());
    auto active = session.active_profile();
    if (!active) return out.fail(active.error());
    out.document({{"slot", slot},
                  {"name", *name},
                  {"displayName", display_name(*name, slot)},
                  {"active", slot == *active},
                  {"calibration", channels_json(*profile, false)},
                  {"curves", channels_json(*profile, true)}});
    out.text(fmt::format("P{} {}{}", slot, display_name(*name, slot), slot == *active ? " (active)" : ""));
    for (std::size_t index = 0; index < 3; ++index) {
        const auto& calibration = profile->calibration[index];
        out.text(fmt::format("  {:<9}calibration: start {}, range {}", kChannelLabels[index],
                             calibration.offset, calibration.scale));
        // The blank label keeps the curve line under the calibration line's text.
        out.text(fmt::format("  {:<9}curve: {}", "", fmt::join(profile->curves[index], " ")));
    }
    return kExitDone;
}

int profile_activate(PedalSession& session, Output& out, int slot) {
    // The result of the session's activate decides success; the answer only repeats the slot.
    auto done = session.activate(slot);
    if (!done) return out.fail(done.error());
    out.document({{"activeProfile", slot}});
    out.text(fmt::format("Profile {} is now active.", slot));
    return kExitDone;
}

// The file names the profile by its shown name, the time of writing, and the pedal's uid and
// firmware; profile_file_text includes the calibrations only when asked.
int profile_export(PedalSession& session, Output& out, int slot, const std::string& path,
                   bool with_calibration) {
    auto profile = session.read_profile(slot);
    if (!profile) return out.fail(profile.error());
    auto name = session.read_name(slot);
    if (!name) return out.fail(name.error());
    ProfileFileAbout about{display_name(*name, slot), iso_time_now(), session.pedal_uid(),
                           session.firmware_version()};
    std::string text = profile_file_text(*profile, with_calibration, about);
    // replace_file writes the whole text to the path; its error text is passed on as the failure.
    if (auto replaced = core::replace_file(path, text); !replaced)
        return out.fail(Failure::Failed, replaced.error());
    out.document({{"file", path}, {"slot", slot}, {"withCalibration", with_calibration}});
    out.text(fmt::format("Wrote profile {} ({}) to {}.", slot, about.profile_name, path));
    return kExitDone;
}

// What the import note says about the file's calibrations and this pedal.
std::string origin_note(const ImportedProfile& imported, const std::optional<std::string>& uid,
                        const std::string& firmware) {
    if (!imported.pedal_uid)
        return "The file doesn't say which pedal these calibrations were measured on. They only fit that "
               "pedal.";
    if (!uid)
        return "This pedal's id did not read, so it can't be told whether the calibrations were measured on "
               "it.";
    if (*uid != *imported.pedal_uid)
        return "The calibrations were measured on another pedal: they don't fit this one.";
    // Only a firmware the file names and that differs is mentioned; a file without one counts as
    // measured on this pedal.
    if (imported.firmware && *imported.firmware != firmware)
        return fmt::format("Measured on this pedal, with firmware {} (it now runs {}).", *imported.firmware,
                           firmware);
    return "Measured on this pedal.";
}

// The file's limit on size and its checks decide before any connect; only then is the slot read,
// merged with the file and written.
int profile_import(PedalSession& session, Output& out, const std::string& path, int slot, bool apply,
                   bool with_calibration) {
    // The file is read and checked before the pedal is opened, so that a refused file cannot touch it.
    auto text = read_text_file(path, kProfileFileMaxBytes, std::string(kTooLarge));
    // read_text_file refuses files over kProfileFileMaxBytes with the kTooLarge text.
    if (!text) return out.fail(Failure::Failed, text.error());
    auto imported = read_profile_file(*text);
    if (!imported) return out.fail(Failure::Failed, imported.error());
    // The file must bring something to store: a curve, or a calibration when --with-calibration is
    // given.
    if (!imported->has_curve() && !(with_calibration && imported->has_calibration()))
        return out.fail(Failure::Failed, with_calibration
                                             ? "The file holds no curve and no calibration."
                                             : "The file holds no curve (add --with-calibration to take "
                                               "its calibrations).");
    // run_subcommand sends import here before its own connect, so the connection is made only
    // after the file passed.
    auto connected = session.connect();
    if (!connected) return out.fail(connected.error());
    if (auto compatible = session.compatible(); !compatible) return out.fail(compatible.error());
    // The slot's current profile is read so that with_import can keep whatever the file does not
    // replace.
    auto current = session.read_profile(slot);
    if (!current) return out.fail(current.error());
    ProfileData merged = with_import(*current, *imported, with_calibration);
    // `apply` also makes the slot the active profile.
    auto written = session.write_profile(slot, merged, apply);
    if (!written) return out.fail(written.error());
    Json curves = Json::array();
    Json calibrations = Json::array();
    // Lists the channels whose curves the file held, and the calibrations only when they were
    // taken.
    for (std::size_t index = 0; index < 3; ++index) {
        if (imported->curves[index]) curves.push_back(kChannelKeys[index]);
        if (with_calibration && imported->calibrations[index]) calibrations.push_back(kChannelKeys[index]);
    }
    std::optional<std::string> note;
    // The note on where the calibrations were measured is only made when calibrations were stored.
    if (!calibrations.empty()) note = origin_note(*imported, session.pedal_uid(), session.firmware_version());
    out.document({{"slot", slot},
                  {"active", apply},
                  {"curves", curves},
                  {"calibrations", calibrations},
                  {"note", note ? Json(*note) : Json()}});
    std::vector<std::string> parts;
    for (const auto& key : curves) parts.push_back(key.get<std::string>() + " curve");
    for (const auto& key : calibrations) parts.push_back(key.get<std::string>() + " calibration");
    out.text(fmt::format("Stored the {} in profile {} and read them back{}.", fmt::join(parts, ", "), slot,
                         apply ? "; it is now the active profile" : ""));
    if (note) out.text(*note);
    return kExitDone;
}

// ---- backup and restore
// ------------------------------------------------------------------------------------------

int backup(PedalSession& session, Output& out, const std::string& path) {
    // read_pedal_backup reads everything from the pedal before any file is written, so a failed
    // read leaves any old file as it was.
    auto read = read_pedal_backup(session);
    if (!read) return out.fail(read.error());
    const PedalBackup& saved = *read;
    // Mode 0600 keeps the backup readable by this user alone; the text gets a final newline.
    if (auto replaced = core::replace_file(path, backup_text(saved) + "\n", 0600); !replaced)
        return out.fail(Failure::Failed, replaced.error());
    // Profiles, names and the active profile are always listed; the three pedal-wide settings only
    // when the pedal's firmware gave them.
    Json parts = Json::array({"profiles", "names", "activeProfile"});
    if (saved.brake_zero) parts.push_back("brakeZero");
    if (saved.brake_linearization) parts.push_back("brakeLinearization");
    if (saved.input_response) parts.push_back("inputResponse");
    out.document({{"file", path},
                  {"pedalUid", saved.pedal_uid ? Json(*saved.pedal_uid) : Json()},
                  {"firmware", saved.firmware ? Json(*saved.firmware) : Json()},
                  {"parts", parts}});
    out.text(fmt::format(
        "Backed up the ten profiles{}{}{} of pedal {} to {}.", saved.brake_zero ? ", the brake zero" : "",
        saved.brake_linearization ? ", the brake linearization" : "",
        saved.input_response ? ", the input response" : "", saved.pedal_uid.value_or("(no id)"), path));
    return kExitDone;
}

// Everything that depends only on the file is checked first: its size, its content, the slots
// asked for, and the settings' values. Then the pedal is connected and checked for firmware
// compatibility, the same pedal, and the settings it supports. Only then is anything written.
int restore(PedalSession& session, Output& out, const Arguments& arguments, const std::string& path) {
    auto text =
        read_text_file(path, kBackupMaxBytes, "The file is too large to be a backup (more than 4 MB).");
    if (!text) return out.fail(Failure::Failed, text.error());
    auto saved = read_backup(*text);
    if (!saved) return out.fail(Failure::Failed, saved.error());
    std::vector<int> slots;
    // Without --slots the whole backup is restored, including the pedal-wide settings; with
    // --slots only the listed profiles are.
    bool whole = !arguments.has("--slots");
    if (whole) {
        for (const auto& slot : saved->slots) slots.push_back(slot.slot);
    } else {
        // A list such as "1,3-5"; parse_slot_list's error becomes a usage error.
        auto listed = parse_slot_list(arguments.options.at("--slots"));
        if (!listed) return out.fail(Failure::Usage, "--slots: " + listed.error());
        slots = *listed;
    }
    auto slot_in_backup = [&](int slot) -> const PedalBackup::Slot* {
        for (const auto& entry : saved->slots)
            if (entry.slot == slot) return &entry;
        return nullptr;
    };
    // Every slot asked for must be in the backup, so "--slots 7" against a backup without profile
    // 7 is refused before connecting.
    for (int slot : slots)
        if (!slot_in_backup(slot))
            return out.fail(Failure::Failed, fmt::format("The backup holds no profile {}.", slot));
    // The pedal-wide settings pass the commands' own argument checks and value checks before anything is
    // sent.
    if (whole) {
        // The settings are checked before connecting, and only when the whole backup is restored.
        if (auto refused = settings_refusal(session, *saved)) return out.fail(Failure::Failed, *refused);
    }

    auto connected = session.connect();
    if (!connected) return out.fail(connected.error());
    if (auto compatible = session.compatible(); !compatible) return out.fail(compatible.error());
    auto uid = session.pedal_uid();
    // Refused only when both ids are known and differ; when either id is missing, the restore goes
    // on.
    if (saved->pedal_uid && uid && *saved->pedal_uid != *uid && !arguments.has("--any-pedal"))
        return out.fail(
            Failure::Failed,
            fmt::format("The backup was made from pedal {}, and this is pedal {}. Its calibrations only fit "
                        "that pedal; add --any-pedal to restore it anyway.",
                        *saved->pedal_uid, *uid));
    if (whole) {
        // Whether the pedal has the settings depends on its firmware, so this check needs the
        // connection.
        if (auto unsupported = settings_unsupported(session, *saved))
            return out.fail(Failure::Failed, *unsupported);
    }

    // restore_backup writes the chosen slots and, for a whole restore, the settings, and returns
    // what it restored.
    auto restored = restore_backup(session, *saved, slots, whole);
    if (!restored) return out.fail(restored.error());
    out.document({{"file", path}, {"profiles", restored->profiles}, {"settings", restored->settings}});
    out.text(fmt::format("Restored profiles {}{} from {}, and read everything back.",
                         fmt::join(restored->profiles, ", "), whole ? " and the pedal-wide settings" : "",
                         path));
    return kExitDone;
}

// ---- firmware
// ------------------------------------------------------------------------------------------------

// Firmware list entries name the oldest configurator as MAJOR.MINOR or MAJOR.MINOR.PATCH.
std::optional<core::Version> any_version(const std::string& text) {
    if (auto three = core::Version::parse(text)) return three;
    return core::Version::parse_major_minor(text);
}

// What the pedal reports having: the version, the build id when it names one, and the signing key,
// "dev" when it names none.
struct Installed {
    std::string version;
    std::optional<std::string> build_id;
    std::string signing_key;
};

// Starts from the session's firmware version with no build and the "dev" key, and overwrites them
// with the firmware report when it is an object.
Installed installed_firmware(PedalSession& session) {
    auto info = session.call("read_firmware_info");
    Installed installed{session.firmware_version(), std::nullopt, "dev"};
    if (info.ok() && info.value().is_object()) {
        const Json& report = info.value();
        installed.version = fmt::format("{}.{}.{}", report["major"].get<int>(), report["minor"].get<int>(),
                                        report["patch"].get<int>());
        // An empty build id counts as none.
        if (report["buildId"].is_string() && !report["buildId"].get<std::string>().empty())
            installed.build_id = report["buildId"].get<std::string>();
        if (report["signingKey"].is_string()) installed.signing_key = report["signingKey"].get<std::string>();
    }
    return installed;
}

// The firmware this pedal may take, newest first, as the interface lists it: the pedal's signing key, the
// released channels (beta when chosen), from the oldest supported firmware on, and not needing a newer
// configurator than this one.
Json firmware_choices(const Json& catalogue, const Installed& installed) {
    // The catalogue's betaReleases flag decides whether beta entries count.
    bool beta = catalogue.value("betaReleases", false);
    auto allowed = [&](const std::string& channel) {
        return channel == "stable" || channel == "staged" || (beta && channel == "beta");
    };
    std::vector<Json> kept;
    std::set<std::string> seen;
    for (const auto& entry : catalogue.value("entries", Json::array())) {
        // An entry with no signing key string counts as signed with "dev", as the installed
        // firmware does.
        std::string key =
            entry.value("signingKey", Json()).is_string() ? entry["signingKey"].get<std::string>() : "dev";
        std::string version = entry.value("version", "");
        std::string min_app = entry.value("minApp", "");
        // Kept only when the key matches the pedal's, the version is valid, the needed
        // configurator version parses, the channel is allowed, and the version is at least 1.0.0.
        if (key != installed.signing_key || !core::is_valid_version(version) || !any_version(min_app) ||
            !allowed(entry.value("channel", "")) || core::compare_versions(version, "1.0.0") < 0)
            continue;
        // Entries are told apart by sha256 and the first one is kept; entries without a sha256 all
        // share "", so only the first of them is kept.
        if (!seen.insert(entry.value("sha256", "")).second) continue;
        kept.push_back(entry);
    }
    // Newest version first; at the same version a stable or staged entry comes before a beta one,
    // and stable_sort keeps the list's order among the rest.
    std::stable_sort(kept.begin(), kept.end(), [](const Json& a, const Json& b) {
        auto order = core::compare_versions(a["version"].get<std::string>(), b["version"].get<std::string>());
        if (order != 0) return order > 0;
        auto released = [](const Json& entry) {
            auto c = entry.value("channel", "");
            return c == "stable" || c == "staged";
        };
        return released(a) && !released(b);
    });
    Json choices = Json::array();
    bool recommended = false;
    for (const auto& entry : kept) {
        // Entries needing a newer configurator than this one are skipped after sorting, so the
        // recommended choice is the newest entry this configurator can install. Its minApp parsed
        // in the filter above.
        if (*any_version(entry["minApp"].get<std::string>()) > *core::Version::parse(core::kVersion))
            continue;
        Json choice = entry;
        std::optional<std::string> build = entry.value("buildId", Json()).is_string()
                                               ? std::optional(entry["buildId"].get<std::string>())
                                               : std::nullopt;
        // Installed means the same version, and the same build whenever both sides name one.
        choice["installed"] = entry["version"] == installed.version &&
                              (!build || !installed.build_id || *build == *installed.build_id);
        // Only the first choice kept is recommended.
        choice["recommended"] = !recommended;
        recommended = true;
        choices.push_back(choice);
    }
    return choices;
}

// Binary units: 1572864 bytes shows as "1.5 MB" and 300000 as "293 KB".
std::string size_text(std::uint64_t bytes) {
    if (bytes >= 1048576) return fmt::format("{:.1f} MB", bytes / 1048576.0);
    return fmt::format("{} KB", std::llround(bytes / 1024.0));
}

// A progress bar redrawn in place on a terminal; elsewhere a line per tenth.
class ProgressLine {
  public:
    ProgressLine(bool shown, std::string label)
        : shown_(shown), terminal_(isatty(STDOUT_FILENO)), label_(std::move(label)) {}
    // On a terminal every new percent redraws the line; off one only a change of tens digit, or
    // 100, prints a line.
    void update(int percent) {
        if (!shown_ || percent == last_) return;
        // From the starting -1, whose tenth is 0 in integer division, percents 0 to 9 print
        // nothing off a terminal: 37 then 42 prints, 42 then 45 does not.
        if (!terminal_ && percent / 10 == last_ / 10 && percent != 100) return;
        last_ = percent;
        std::cout << (terminal_ ? "\r" : "")
                  << fmt::format("{:<24} {} {:>3}%", label_, bar(percent / 100.0, 30), percent)
                  << (terminal_ ? "\x1b[K" : "\n") << std::flush;
    }
    // Ends the terminal line only if something was drawn, and resets last_ so the same bar can
    // start again after a retry.
    void finish() {
        if (shown_ && terminal_ && last_ >= 0) std::cout << '\n';
        last_ = -1;
    }

  private:
    bool shown_;
    bool terminal_;
    std::string label_;
    int last_ = -1;
};

// The session's error text follows a fixed first sentence.
core::Expected<Json> fetch_catalogue(PedalSession& session) {
    auto catalogue = session.call("fetch_firmware_catalogue");
    if (!catalogue.ok())
        return std::unexpected("The firmware list is unavailable. " + catalogue.error_text());
    return catalogue.value();
}

int firmware_list(PedalSession& session, Output& out) {
    Installed installed = installed_firmware(session);
    auto catalogue = fetch_catalogue(session);
    if (!catalogue) return out.fail(Failure::Failed, catalogue.error());
    Json choices = firmware_choices(*catalogue, installed);
    out.document({{"installed",
                   {{"version", installed.version},
                    {"buildId", installed.build_id ? Json(*installed.build_id) : Json()},
                    {"signingKey", installed.signing_key}}},
                  {"outOfDate", catalogue->value("outOfDate", false)},
                  {"choices", choices}});
    out.text(fmt::format("Installed: v{}{}", installed.version,
                         installed.build_id ? " (" + *installed.build_id + ")" : ""));
    if (catalogue->value("outOfDate", false)) out.text("The firmware list is out of date.");
    if (choices.empty()) out.text("No firmware for this configurator in the list.");
    for (const auto& choice : choices) {
        std::string channel = choice.value("channel", "");
        out.text(fmt::format(
            "  {}{}{}{}  released {} · {}{}", choice["version"].get<std::string>(),
            channel == "stable" || channel == "staged" ? "" : " (" + channel + ")",
            choice["recommended"].get<bool>() ? " — recommended" : "",
            choice["installed"].get<bool>() ? " — on the pedal" : "",
            choice.value("released", Json()).is_string() ? choice["released"].get<std::string>() : "–",
            size_text(choice.value("size", std::uint64_t{0})),
            choice.value("security", false) ? " · security fix" : ""));
    }
    return kExitDone;
}

// Linux must let this user open the pedal over USB. On a terminal the user may have the access rule set up
// right away, as the interface's access dialog does; otherwise the commands to do it by hand are shown. The
// error is why the update cannot go on.
core::Expected<void> usb_access(PedalSession& session, Output& out) {
    // Nothing on success; otherwise the command's failure object, or one made with code "failed"
    // when the failure has no object.
    auto preflight = [&session]() -> std::optional<Json> {
        auto access = session.call("usb_access_preflight");
        if (access.ok()) return std::nullopt;
        return access.value().is_object() ? access.value()
                                          : Json{{"code", "failed"}, {"message", access.error_text()}};
    };
    auto failure = preflight();
    if (!failure) return {};
    auto manual = [&session](std::string message) {
        auto status = session.call("usb_access_status");
        if (status.ok() && status.value().contains("manualCommands"))
            message += "\nTo allow it, run:\n" + status.value()["manualCommands"].get<std::string>();
        return message;
    };
    std::string message = failure->value("message", "");
    if (failure->value("code", "") != "noAccess" || out.json() || !isatty(STDIN_FILENO) ||
        !isatty(STDOUT_FILENO))
        return std::unexpected(manual(message));
    std::cout << "Linux doesn't let this user open the pedal over USB yet. Allow access to the pedal now? "
                 "Linux asks for the administrator password once. [y/N] "
              << std::flush;
    std::string answer;
    // Only "y", "Y" or "yes" go on; end of input or anything else is a no.
    if (!std::getline(std::cin, answer) || (answer != "y" && answer != "Y" && answer != "yes"))
        return std::unexpected(manual(message));
    std::cout << "Waiting for the administrator password…\n" << std::flush;
    auto installed = session.call("install_usb_access");
    std::string outcome = installed.ok() ? installed.value().value("outcome", "") : "";
    // The log records the outcome, or "failed", with the command's detail or error text.
    core::log::info("cli", "[USB access] {}: {}", outcome.empty() ? "failed" : outcome,
                    installed.ok() ? installed.value().value("detail", "") : installed.error_text());
    // Any outcome but "installed" ends here with the manual commands.
    if (outcome != "installed") return std::unexpected(manual("Access wasn't set up."));
    out.text("Access to the pedal is set up.");
    // Up to five checks one second apart; a failure other than noAccess stops the waiting early.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        failure = preflight();
        if (!failure) return {};
        if (failure->value("code", "") != "noAccess") break;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // The last check's message, with the manual commands.
    return std::unexpected(manual(failure->value("message", "")));
}

std::string key_label(const std::string& key) {
    if (key == "dev") return "the development key";
    if (key == "vkt-1") return "VKT key 1";
    if (key == "vkt-2") return "VKT key 2";
    return "an unknown key";
}

// The same release as `target` signed with the pedal's own production key, from the whole list.
std::optional<Json> entry_for_key(const Json& catalogue, const Json& target, const std::string& pedal_key) {
    if ((pedal_key != "vkt-1" && pedal_key != "vkt-2") || !catalogue.contains("entries")) return std::nullopt;
    std::optional<std::string> build = target.value("buildId", Json()).is_string()
                                           ? std::optional(target["buildId"].get<std::string>())
                                           : std::nullopt;
    for (const auto& entry : catalogue["entries"]) {
        std::string key =
            entry.value("signingKey", Json()).is_string() ? entry["signingKey"].get<std::string>() : "dev";
        // A missing build id on either side does not keep the entries apart.
        bool same_build = !build || !entry.value("buildId", Json()).is_string() || entry["buildId"] == *build;
        // Compared as Json: clang's C++23 finds a std::string compared with a Json ambiguous.
        if (key == pedal_key && Json(entry.value("version", "")) == target["version"] && same_build)
            return entry;
    }
    return std::nullopt;
}

// One install of `target`: download, the copy of the profiles (kept once, before the first flash of the
// run), flash, the pedal's restart and the version check.
struct Attempt {
    // Set when the install failed; key_problem, by contrast, is set only on an install that
    // otherwise checked out.
    std::optional<Problem> problem;  // the run failed
    // The result code for the statistics record, such as "noPedal" from the flash command.
    std::string code = "failed";     // for the statistics
    // The last stage reached: download, backup, detach, write, restart or verify. It is recorded
    // as where the update ended.
    std::string step;
    std::optional<std::string>
        key_problem;  // installed, but the pedal's bootloader did not take the image's key
    // What the pedal reports after its restart.
    Installed now;
    // Set when the flash command reported writing a second time.
    bool retried = false;
};

// Runs the steps in their order and stops at the first failure. `kept` is owned by the caller and
// shared by both passes, so the profiles are copied at most once per run.
Attempt install_once(PedalSession& session, Output& out, const Json& target, std::optional<Json>& kept) {
    Attempt attempt;
    // Stores the failure in the attempt and returns a copy of it, so each failing step can end
    // with one return.
    auto failed = [&](Failure kind, std::string message, std::string code = "failed") {
        attempt.problem = Problem{kind, std::move(message)};
        attempt.code = std::move(code);
        return attempt;
    };
    const std::string version = target["version"].get<std::string>();
    attempt.step = "download";
    ProgressLine downloading(!out.json(), "Downloading");
    // Channel 1 carries download progress to the lambda while the call waits for its answer.
    auto downloaded = session.call(
        "download_firmware", {{"sha256", target["sha256"]}, {"onProgress", {{"__channel__", 1}}}},
        [&](const Json& message) {
            auto received = message.value("received", std::uint64_t{0});
            // A missing or zero total counts as 1; the percent is rounded and capped at 100, so
            // 512 of 1024 bytes gives 50.
            auto total = std::max<std::uint64_t>(message.value("total", std::uint64_t{1}), 1);
            downloading.update(
                static_cast<int>(std::min<std::uint64_t>(100, (100 * received + total / 2) / total)));
        });
    downloading.finish();
    if (!downloaded.ok()) return failed(Failure::Failed, "The download failed: " + downloaded.error_text());
    out.text(fmt::format("Downloaded firmware {}, {} bytes, checked.", version,
                         target.value("size", std::uint64_t{0})));

    // Profiles and brake settings are kept before the first flash, so that whatever the new firmware does to
    // them can be told and undone afterwards; a re-install must not replace that copy with what it left.
    if (!kept) {
        attempt.step = "backup";
        auto copy = session.call("backup_profiles_for_update");
        if (!copy.ok())
            return failed(Failure::Failed,
                          "The profiles couldn't be read before the update, so nothing was installed: " +
                              copy.error_text() + " Try again.");
        // When no copy is kept the command's reason is shown; the update still goes on.
        if (copy.value().value("kept", false))
            out.text(fmt::format("Kept a copy of the profiles and brake settings (firmware {}) in {}.",
                                 copy.value()["firmware"].get<std::string>(),
                                 copy.value()["file"].get<std::string>()));
        else
            out.text(copy.value()["reason"].get<std::string>() + " No copy of the profiles is kept.");
        // Stored even when no copy was kept, so the second pass does not try again.
        kept = copy.value();
    }

    // The flash starts by switching the pedal to update mode, so a failure before any event counts
    // as a detach failure.
    attempt.step = "detach";
    ProgressLine writing(!out.json(), "Writing the firmware");
    // Channel 2 carries the flash events; allowOtherKey is false, so an image signed with a key
    // the pedal does not hold is not forced on it.
    auto flashed = session.call(
        "flash_firmware",
        {{"path", downloaded.value()["path"]}, {"allowOtherKey", false}, {"onEvent", {{"__channel__", 2}}}},
        [&](const Json& event) {
            std::string kind = event.value("kind", "");
            if (kind == "progress") {
                attempt.step = "write";
                writing.update(event.value("percent", 0));
            }
            if (kind == "retry") {
                attempt.retried = true;
                attempt.step = "write";
                // The broken bar's line is ended before the retry message, which then starts on
                // its own line.
                writing.finish();
                if (!out.json()) std::cout << "Writing broke off. Trying once more…\n";
            }
            if (kind == "stage") {
                std::string stage = event.value("stage", "");
                if (stage == "writing") attempt.step = "write";
                if (stage == "detaching") {
                    attempt.step = "detach";
                    if (!out.json()) std::cout << "Switching the pedal to update mode…\n" << std::flush;
                }
            }
        });
    writing.finish();
    // The failure value may be an object with a message, a code and an inUpdateMode flag;
    // otherwise the error text alone is used.
    if (!flashed.ok()) {
        const Json& failure = flashed.value();
        std::string message =
            failure.is_object() ? failure.value("message", flashed.error_text()) : flashed.error_text();
        if (failure.is_object() && failure.value("inUpdateMode", false))
            message +=
                " The pedal may still be in update mode: try again, or unplug it and plug it back in to "
                "start the firmware it had.";
        std::string code = failure.is_object() ? failure.value("code", "failed") : "failed";
        // The "noPedal" code gives the no-pedal exit status; every code is kept for the
        // statistics.
        return failed(code == "noPedal" ? Failure::NoPedal : Failure::Failed, message, code);
    }
    attempt.step = "restart";
    out.text("Restart: the pedal installs the firmware (10-20 s)…");
    // Waits up to 120000 ms, the 2 minutes the message names; the answer must be true.
    auto back = session.call("wait_for_pedal", {{"timeoutMs", 120000}});
    if (!back.ok() || !back.value().get<bool>())
        return failed(
            Failure::NoPedal,
            "The pedal didn't come back within 2 minutes. Unplug it and plug it back in. If the update "
            "didn't finish, the pedal starts the firmware it had.");
    attempt.step = "verify";
    auto connected = session.connect();
    if (!connected)
        return failed(
            Failure::NoPedal,
            "The pedal is back but didn't answer. Unplug it and plug it back in, then check its firmware "
            "with 'info'.");
    auto info = session.call("read_firmware_info");
    // With no firmware report the pedal counts as running 1.0.0 with an "unknown" key, which turns
    // off the key check below.
    attempt.now = {"1.0.0", std::nullopt, "unknown"};
    if (info.ok() && info.value().is_object()) {
        const Json& report = info.value();
        attempt.now.version = fmt::format("{}.{}.{}", report["major"].get<int>(), report["minor"].get<int>(),
                                          report["patch"].get<int>());
        if (report["buildId"].is_string() && !report["buildId"].get<std::string>().empty())
            attempt.now.build_id = report["buildId"].get<std::string>();
        if (report["signingKey"].is_string())
            attempt.now.signing_key = report["signingKey"].get<std::string>();
    }
    std::optional<std::string> target_build = target.value("buildId", Json()).is_string()
                                                  ? std::optional(target.at("buildId").get<std::string>())
                                                  : std::nullopt;
    // The key the downloaded image names, or "" when it names none, which also turns off the key
    // check.
    std::string image_key = downloaded.value()["image"].value("signingKey", Json()).is_string()
                                ? downloaded.value()["image"]["signingKey"].get<std::string>()
                                : "";
    // A different version means the pedal went back to its old firmware, and the attempt fails.
    if (attempt.now.version != version)
        return failed(
            Failure::Failed,
            fmt::format("The pedal reports firmware {}{} instead of {}. The update didn't stick: the pedal "
                        "went back to the firmware it had.",
                        attempt.now.version,
                        info.ok() && info.value().is_object() ? "" : " (no version report)", version));
    // Builds are only compared when both the pedal and the target name one.
    if (attempt.now.build_id && target_build && *attempt.now.build_id != *target_build)
        return failed(
            Failure::Failed,
            fmt::format("The pedal runs build {} instead of {}. The update didn't stick: the pedal went "
                        "back to the firmware it had.",
                        *attempt.now.build_id, *target_build));
    // Not a failure here: the attempt returns without a problem and firmware_update decides
    // whether to try the pedal's own key.
    if (!image_key.empty() && attempt.now.signing_key != "unknown" && attempt.now.signing_key != image_key)
        attempt.key_problem =
            fmt::format("The pedal doesn't accept images signed with {}.", key_label(image_key));
    return attempt;
}

// "a", "a and b", "a, b and c".
std::string list_text(const std::vector<std::string>& items) {
    if (items.size() <= 1) return items.empty() ? "" : items.front();
    return fmt::format("{} and {}", fmt::join(items.begin(), items.end() - 1, ", "), items.back());
}

// What the new firmware changed of the copy kept before the flash, and how to put it back; never written back
// by itself. The answer's part for scripts: the changed profiles and settings, and the copy's file.
Json compare_after_update(PedalSession& session, Output& out) {
    auto compared = session.call("compare_profiles_with_backup");
    if (!compared.ok()) {
        out.text("The profiles couldn't be compared with the copy kept before the update: " +
                 compared.error_text());
        return {{"compared", false}, {"error", compared.error_text()}};
    }
    const Json& found = compared.value();
    // An answer without a file means there was no copy to compare with.
    if (!found.contains("file")) return {{"compared", false}};
    std::vector<int> slots;
    std::vector<std::string> named;
    for (const auto& profile : found["profiles"]) {
        slots.push_back(profile["slot"].get<int>());
        int slot = profile["slot"].get<int>();
        std::string name = profile["name"].get<std::string>();
        // A profile still under its default name "Profile N" is shown by number alone, and others
        // as "N (name)".
        named.push_back(name == fmt::format("Profile {}", slot) ? std::to_string(slot)
                                                                : fmt::format("{} ({})", slot, name));
    }
    const std::string file = found["file"].get<std::string>();
    Json answer{{"compared", true},
                {"backup", file},
                {"changedProfiles", slots},
                {"changedSettings", found["settings"]}};
    if (slots.empty() && found["settings"].empty()) {
        out.text("The profiles and brake settings are as they were before the update.");
        return answer;
    }
    std::vector<std::string> parts;
    if (!named.empty())
        parts.push_back(fmt::format("{} {}", named.size() == 1 ? "profile" : "profiles", list_text(named)));
    if (!found["settings"].empty()) parts.push_back("the pedal-wide settings");
    // Only the changed profiles, unless a pedal-wide setting changed too: the whole restore puts those back.
    std::string command = found["settings"].empty() ? fmt::format("vkt-configurator restore {} --slots {}",
                                                                  file, fmt::join(slots, ","))
                                                    : fmt::format("vkt-configurator restore {}", file);
    answer["restoreCommand"] = command;
    out.text(
        fmt::format("The new firmware reset {}. The copy from before the update (firmware {}) is kept in {}.",
                    list_text(parts), found["firmware"].get<std::string>(), file));
    out.text("To put them back, run:\n  " + command);
    return answer;
}

// Picks the target from the filtered choices, checks USB access, then installs in up to two
// passes. The second pass only runs when the first installed an image the pedal's bootloader did
// not take; it then installs the same release signed with the pedal's key. Each finished run is
// recorded for the statistics, except one that stopped at the profile copy.
int firmware_update(PedalSession& session, Output& out, const Arguments& arguments) {
    std::optional<std::string> wanted;
    // words[0] and words[1] are "firmware update", so a third word is the VERSION operand.
    if (arguments.words.size() > 2) {
        wanted = arguments.words[2];
        if (!core::is_valid_version(*wanted))
            return out.fail(Failure::Usage,
                            fmt::format("\"{}\" is not a firmware version such as 1.4.0", *wanted));
    }
    Installed installed = installed_firmware(session);
    auto catalogue = fetch_catalogue(session);
    if (!catalogue) return out.fail(Failure::Failed, catalogue.error());
    Json choices = firmware_choices(*catalogue, installed);
    const Json* target = nullptr;
    for (const auto& choice : choices) {
        // A named version must equal a choice's version; without one, the recommended choice,
        // which is the first, is taken.
        if (wanted ? core::compare_versions(choice["version"].get<std::string>(), *wanted) == 0
                   : choice["recommended"].get<bool>()) {
            target = &choice;
            break;
        }
    }
    if (!target)
        return out.fail(
            Failure::Failed,
            wanted ? fmt::format("Firmware {} is not in the list for this pedal and configurator.", *wanted)
                   : "No firmware for this configurator in the list.");
    std::string version = (*target)["version"].get<std::string>();
    // "Nothing to do" only applies without a named version; a named version is installed even when
    // it is already on the pedal.
    if (!wanted && (*target)["installed"].get<bool>()) {
        out.document({{"installed", version}, {"updated", false}});
        out.text(fmt::format("The pedal has the newest firmware ({}). Nothing to do.", version));
        return kExitDone;
    }
    out.text(fmt::format("Installing firmware {} on a pedal with {}. Keep the pedal plugged in.", version,
                         installed.version));

    // The start time for the duration in every statistics record of this run.
    const auto started = std::chrono::steady_clock::now();
    // The statistics get a record of how the update ended, as the interface sends it.
    auto record = [&](const std::string& to, const std::string& sha256, const std::string& result,
                      const std::string& step, bool retried) {
        auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
        // Any result outside these codes and "ok" is recorded as "failed".
        static const std::set<std::string> kKnown = {"timeout",          "severalPedals", "noAccess",
                                                     "updateModeDriver", "noPedal",       "writeFailed"};
        (void)session.call("stats_record_flash",
                           {{"record",
                             {{"fromVersion", installed.version},
                              {"toVersion", to},
                              {"imageSha256", core::ascii_lower(sha256)},
                              {"result", result == "ok" || kKnown.contains(result) ? result : "failed"},
                              {"step", step},
                              {"durationSeconds", std::max<std::int64_t>(0, seconds.count())},
                              {"retried", retried}}}});
    };

    // USB access is settled before any download; a refusal is recorded as noAccess at the drivers
    // step.
    if (auto allowed = usb_access(session, out); !allowed) {
        record(version, (*target)["sha256"].get<std::string>(), "noAccess", "drivers", false);
        return out.fail(Failure::Failed, allowed.error());
    }

    std::optional<Json> kept;
    Json current = *target;
    // The first pass is the one asked for; the second only follows after a key problem.
    for (bool automatic : {false, true}) {
        Attempt attempt = install_once(session, out, current, kept);
        std::string sha256 = current["sha256"].get<std::string>();
        if (attempt.problem) {
            // Nothing was tried on the pedal when its profiles could not be kept.
            if (attempt.step != "backup")
                record(current["version"].get<std::string>(), sha256, attempt.code, attempt.step,
                       attempt.retried);
            return out.fail(*attempt.problem);
        }
        if (attempt.key_problem) {
            // A pedal whose bootloader holds another production key takes the same release signed with it,
            // once and without asking, as the interface installs it.
            std::optional<Json> other =
                automatic ? std::nullopt : entry_for_key(*catalogue, current, attempt.now.signing_key);
            if (!other) {
                record(current["version"].get<std::string>(), sha256, "failed", "verify", attempt.retried);
                return out.fail(Failure::Failed,
                                *attempt.key_problem +
                                    " The update didn't stick: the pedal went back to the firmware it had.");
            }
            out.text(fmt::format("{} The pedal has {}: installing firmware {} signed with it.",
                                 *attempt.key_problem, key_label(attempt.now.signing_key),
                                 (*other)["version"].get<std::string>()));
            current = *other;
            continue;
        }
        record(current["version"].get<std::string>(), sha256, "ok", "verify", attempt.retried);
        Json document{{"installed", attempt.now.version},
                      {"buildId", attempt.now.build_id ? Json(*attempt.now.build_id) : Json()},
                      {"updated", true},
                      {"from", installed.version},
                      {"retried", attempt.retried}};
        out.text(fmt::format("The pedal runs firmware {}{}.", attempt.now.version,
                             attempt.now.build_id ? " (" + *attempt.now.build_id + ")" : ""));
        // The comparison is only made when a copy was actually kept before the flash.
        if (kept && kept->value("kept", false)) document["profiles"] = compare_after_update(session, out);
        out.document(document);
        return kExitDone;
    }
    return out.fail(Failure::Failed, "The update didn't stick.");
}

// ---- the simulated pedal's memory
// ------------------------------------------------------------------------------

// With --simulated-pedal-memory the simulated pedal keeps what it stores between runs of the command line, as
// a real pedal does: every report it took is replayed at start and the whole list written back at the end.
void replay_memory(pedal::SimulatedPedal& pedal, const std::string& path) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::vector<std::uint8_t> bytes;
        for (std::size_t at = 0; at + 1 < line.size(); at += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(line.substr(at, 2), nullptr, 16)));
        if (!bytes.empty()) (void)pedal.receive_feature_report(pedal.connection_count(), bytes);
    }
}

// Writes every report the pedal took, one hex line each, in the format replay_memory reads; a
// failed write is only logged.
void keep_memory(const pedal::SimulatedPedal& pedal, const std::string& path) {
    std::string text;
    for (const auto& report : pedal.taken_sends()) {
        for (auto byte : report) text += fmt::format("{:02x}", byte);
        text += '\n';
    }
    if (auto replaced = core::replace_file(path, text); !replaced)
        core::log::warn("cli", "The simulated pedal's memory was not kept: {}", replaced.error());
}

// The registered commands through the command host, as the other faces call them; each call waits for its
// answer.
CommandAccess host_access(core::App& app) {
    return {[&app](const std::string& name, Json args, std::function<void(const Json&)> on_channel) {
                std::promise<core::CommandResult> answer;
                auto answered = answer.get_future();
                app.commands().call(
                    name, std::move(args), channel_receiver(std::move(on_channel)),
                    [&answer](core::CommandResult result) { answer.set_value(std::move(result)); });
                return answered.get();
            },
            [&app](const std::string& name, const Json& args) { return app.registry().refusal(name, args); }};
}

// The maker's server and the usage statistics as the window's setup steps configure them (the firmware list
// and downloads need the server; an update is recorded for the statistics, which keep to the owner's answer).
void use_configured_server(core::App& app) {
    services::trust_certificate_from_environment();
    app.state().server.fill(services::configured_server());
    app.state().stats = services::start_usage_statistics(app.state().server);
}

// Relies on usage_problem having matched a form and counted its operands, so the word indices used
// below exist. Commands that work from a file are sent off before the connect; the rest connect
// first and, except info and firmware, must have compatible firmware.
int run_subcommand(core::App& app, PedalSession& session, Output& out, const Arguments& arguments) {
    const auto& words = arguments.words;
    const std::string& command = words[0];
    // devices lists and tries the pedal itself, so it needs no connect here.
    if (command == "devices") return devices(session, out);
    // Commands that read a file check it before the pedal is opened.
    if (command == "restore") return restore(session, out, arguments, words[1]);
    bool importing = command == "profile" && words[1] == "import";
    std::optional<int> slot;
    if (command == "profile" && words[1] != "list") {
        // For import the slot is the fourth word, after FILE; for the other profile actions it is
        // the third.
        slot = slot_operand(importing ? words[3] : words[2]);
        if (!slot) return out.fail(Failure::Usage, "the profile must be a number from 1 to 10");
    }
    if (importing)
        return profile_import(session, out, words[2], *slot, arguments.has("--apply"),
                              arguments.has("--with-calibration"));
    if (command == "live" && arguments.has("--count")) {
        const std::string& value = arguments.options.at("--count");
        // Checked here, before connecting; at most 9 digits keep stol within range.
        if (value.empty() || value.size() > 9 || !std::all_of(value.begin(), value.end(), ::isdigit) ||
            std::stol(value) < 1)
            return out.fail(Failure::Usage, "--count takes a whole number above 0");
    }
    auto connected = session.connect();
    if (!connected) return out.fail(connected.error());
    // info runs before the compatibility check, so it also works on firmware this configurator
    // cannot use.
    if (command == "info") return info(session, out);
    // Profiles and readings only with firmware this configurator works with; info and firmware show the way
    // out.
    if (command != "firmware") {
        if (auto compatible = session.compatible(); !compatible) return out.fail(compatible.error());
    }
    if (command == "live") return live(session, out, arguments);
    if (command == "backup") return backup(session, out, words[1]);
    if (command == "firmware") {
        use_configured_server(app);
        return words[1] == "list" ? firmware_list(session, out) : firmware_update(session, out, arguments);
    }
    const std::string& action = words[1];
    if (action == "list") return profile_list(session, out);
    if (action == "show") return profile_show(session, out, *slot);
    if (action == "activate") return profile_activate(session, out, *slot);
    // export is the only profile action left; its FILE is the fourth word.
    return profile_export(session, out, *slot, words[3], arguments.has("--with-calibration"));
}

}  // namespace

// Any word not starting with '-' means a subcommand: "info" selects the command line, while
// "--simulated-pedal" alone does not, and empty words are ignored.
bool wants_command_line(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& word) { return !word.empty() && word[0] != '-'; });
}

// Returns kExitUsage for every usage problem, otherwise the subcommand's status; the order of
// steps below decides what exists when.
int run_command_line(const std::vector<std::string>& words, const std::string& program) {
    auto usage = [&](const std::string& problem) {
        std::cerr << program << ": " << problem << "\nTry '" << program << " --help'.\n";
        return kExitUsage;
    };
    auto parsed = parse_arguments(words);
    if (!parsed.arguments) return usage(parsed.problem);
    const Arguments& arguments = *parsed.arguments;
    if (arguments.help) {
        auto help = help_for(arguments.words, program);
        // help_for gives the overview for no words, so reaching here means there is a first word
        // to name.
        if (!help) return usage(fmt::format("unknown command \"{}\"", arguments.words[0]));
        std::cout << *help;
        return kExitDone;
    }
    if (auto problem = usage_problem(arguments)) return usage(*problem);
    auto program_options = core::parse_command_line(arguments.program_options);
    // The simulated pedal options are parsed by the core's own parser, and any action other than
    // running counts as a usage error.
    if (program_options.action != core::ParsedCommandLine::Action::Run) return usage(program_options.problem);
    core::Options options = program_options.options;
    options.headless = true;

    // The standard streams carry the answer; the log goes to its file alone.
    core::log::open(core::log_dir(), core::log::Console::None);
    core::log::info("app", "Command line: {}", fmt::join(words, " "));
    // The back end is built before the App so the simulated pedal can be reached and its memory
    // replayed before any command runs.
    auto backend = core::make_hid_backend(options);
    std::shared_ptr<pedal::SimulatedPedal> simulated;
    if (auto* simulated_backend = dynamic_cast<pedal::SimulatedBackend*>(backend.get()))
        simulated = simulated_backend->shared_pedal();
    if (simulated && arguments.simulated_memory) replay_memory(*simulated, *arguments.simulated_memory);

    int status = kExitFailed;
    {
        core::NoDesktop desktop;
        core::App app(options, desktop, backend);
        PedalSession session(host_access(app));
        Output out(arguments.json);
        // An exception from a subcommand becomes a Failed answer in the chosen output form rather
        // than ending the process.
        try {
            status = run_subcommand(app, session, out, arguments);
        } catch (const std::exception& error) {
            core::log::error("cli", "The command stopped: {}", error.what());
            status =
                out.fail(Failure::Failed, fmt::format("The command stopped unexpectedly: {}", error.what()));
        }
        std::cout << std::flush;
        // Waits for the command host to finish outstanding calls, then cuts short network requests
        // still in flight before the App is destroyed.
        app.commands().wait_idle();
        app.begin_exit();
    }
    if (simulated && arguments.simulated_memory) keep_memory(*simulated, *arguments.simulated_memory);
    core::log::close();
    return status;
}

}  // namespace vkt::cli
