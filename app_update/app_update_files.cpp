/*
 * Reads and writes the two per-user JSON files of the update, each under the data folder the
 * caller gives. Reading never fails outward: settings fall back to their defaults as a whole, and
 * the pending record reports Nothing or Malformed. Writing returns why it didn't, and an empty
 * folder is always refused. The pending record's notes list is written only when it is non-empty,
 * which its reader accepts as absent.
 */
#include "app_update/app_update_files.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "core/json_file.h"
#include "core/json_parse.h"

namespace vkt::app_update {
namespace {

constexpr const char* kNoDataFolder = "no app data folder";

// Nothing when the key is missing or holds anything but a string, so a number or null counts as
// missing.
std::optional<std::string> text_member(const Json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// All three text members are required. notesByVersion may be absent, but when it is present and
// unreadable the whole record is rejected rather than read without it.
std::optional<Pending> pending_from_json(const Json& document) {
    if (!document.is_object()) return std::nullopt;
    auto from = text_member(document, "from");
    auto to = text_member(document, "to");
    auto notes = text_member(document, "notes");
    if (!from || !to || !notes) return std::nullopt;
    Pending pending{*from, *to, *notes, {}};
    if (auto list = document.find("notesByVersion"); list != document.end()) {
        auto read = version_notes_from_json(*list);
        if (!read) return std::nullopt;
        pending.notes_by_version = std::move(*read);
    }
    return pending;
}

}  // namespace

Settings read_settings(const std::filesystem::path& folder) {
    Settings settings;
    if (folder.empty()) return settings;
    auto document = core::read_json_file(folder / kSettingsFileName);
    // Any single bad member returns the untouched defaults, never a mix. For example,
    // {"autoDownload": 1} keeps auto_download true and skipped empty.
    if (!document || !document->is_object()) return settings;
    auto auto_download = document->find("autoDownload");
    auto skipped = document->find("skipped");
    bool valid = auto_download != document->end() && auto_download->is_boolean() &&
                 (skipped == document->end() || skipped->is_null() || skipped->is_string());
    if (!valid) return settings;
    settings.auto_download = auto_download->get<bool>();
    if (skipped != document->end() && skipped->is_string()) settings.skipped = skipped->get<std::string>();
    return settings;
}

core::Expected<void> write_settings(const std::filesystem::path& folder, const Settings& settings) {
    if (folder.empty()) return std::unexpected(kNoDataFolder);
    Json document{{"autoDownload", settings.auto_download},
                  {"skipped", settings.skipped ? Json(*settings.skipped) : Json(nullptr)}};
    return core::write_json_file(folder / kSettingsFileName, document);
}

PendingRead read_pending(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    std::ifstream stream(folder / kPendingFileName, std::ios::binary);
    if (!stream) return {};
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return {};
    }
    // Nothing covers no folder, no file and a read that failed. Only text that was read but
    // doesn't parse into a record is Malformed.
    if (stream.bad()) return {};
    auto document = core::parse_json(text);
    auto pending = document ? pending_from_json(*document) : std::nullopt;
    if (!pending) return {PendingRead::Found::Malformed, {}};
    return {PendingRead::Found::Pending, std::move(*pending)};
}

core::Expected<void> write_pending(const std::filesystem::path& folder, const Pending& pending) {
    if (folder.empty()) return std::unexpected(kNoDataFolder);
    Json document{{"from", pending.from}, {"to", pending.to}, {"notes", pending.notes}};
    if (!pending.notes_by_version.empty()) document["notesByVersion"] = to_json(pending.notes_by_version);
    return core::write_json_file(folder / kPendingFileName, document);
}

void remove_pending(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    std::error_code ignored;
    // Errors, such as the file already being gone, are dropped.
    std::filesystem::remove(folder / kPendingFileName, ignored);
}

}  // namespace vkt::app_update
