/*
 * Parses and checks an update file's JSON, applying its rules in a fixed order so that the first
 * broken one becomes the message. read_update_file parses strictly and reads the top-level fields
 * through JsonFields, then the platforms map. It then checks the version, that there is at least
 * one platform, and each platform entry. The history is read last: its problems are logged and
 * leave the history empty instead of failing the file. The remaining functions turn version notes
 * to and from JSON.
 */
#include "app_update/update_file.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/expected.h"
#include "core/logger.h"
#include "core/strict_json.h"
#include "core/version.h"

namespace vkt::app_update {
namespace {

using firmware::JsonFields;

constexpr const char* kModule = "app_update";

// Only spaces, tabs, CR and LF count as blank. An empty string is blank too, because all_of is
// true on an empty range.
bool is_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string cut_notes(const std::string& notes) {
    return firmware::first_characters(notes, kMaxNotesCharacters);
}

// The history as a list of versions with notes; the error is the parser's message.
core::Expected<std::vector<VersionNotes>> read_history(const Json& value) {
    // A missing or null history is an empty list, not an error.
    if (value.is_null()) return std::vector<VersionNotes>{};
    if (!value.is_array())
        return std::unexpected(fmt::format("invalid type: {}, expected a sequence", value.type_name()));
    std::vector<VersionNotes> history;
    for (const auto& element : value) {
        JsonFields fields(element);
        VersionNotes entry{fields.text("version"), fields.text("notes")};
        // The first element with a bad or missing field ends the read. Each element's notes are
        // cut before the element is kept.
        if (!fields.ok()) return std::unexpected(*fields.error());
        entry.notes = cut_notes(entry.notes);
        history.push_back(std::move(entry));
    }
    return history;
}

// The history is usable only when every version in it is valid and one of them equals the file's
// own version exactly. For example, file 1.5.0 with a history holding only 1.4.0 is not usable.
bool history_usable(const std::vector<VersionNotes>& history, const std::string& version) {
    bool names_own_version = false;
    for (const auto& entry : history) {
        if (!core::is_valid_version(entry.version)) return false;
        names_own_version = names_own_version || entry.version == version;
    }
    return names_own_version;
}

core::Expected<std::map<std::string, PlatformEntry>> read_platforms(const Json& document) {
    if (!document.is_object())
        return std::unexpected(fmt::format("invalid type: {}, expected an object", document.type_name()));
    auto found = document.find("platforms");
    if (found == document.end()) return std::unexpected("missing field `platforms`");
    if (!found->is_object())
        return std::unexpected(
            fmt::format("invalid type for field `platforms`: {}, expected a map", found->type_name()));
    std::map<std::string, PlatformEntry> platforms;
    for (const auto& [key, value] : found->items()) {
        JsonFields fields(value);
        PlatformEntry entry{fields.text("signature"), fields.text("url")};
        if (!fields.ok()) return std::unexpected(fmt::format("platform `{}`: {}", key, *fields.error()));
        // The map is ordered by key, so later checks meet the platforms in key order, and the
        // first failing key gives the message.
        platforms.emplace(key, std::move(entry));
    }
    return platforms;
}

std::optional<std::string> platform_problem(const std::string& key, const PlatformEntry& entry) {
    // Checked in this order: an https address, then a non-blank signature, then a usable file
    // name.
    if (!entry.url.starts_with("https://"))
        return fmt::format("the update file's {} installer isn't on an https:// address", key);
    if (is_blank(entry.signature)) return fmt::format("the update file's {} installer has no signature", key);
    if (!package_file_name(entry.url))
        return fmt::format("the update file's {} installer has an unusable file name", key);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> package_file_name(std::string_view url) {
    // With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name. A
    // URL ending in "/" gives an empty name and is refused.
    auto name = url.substr(url.rfind('/') + 1);
    const auto usable = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
               c == '-' || c == '.' || c == '_' || c == '~';
    };
    if (name.empty() || !std::all_of(name.begin(), name.end(), usable)) return std::nullopt;
    // "." and ".." are made of usable characters but name no file.
    if (name == "." || name == "..") return std::nullopt;
    return std::string(name);
}

core::Expected<UpdateFile> read_update_file(std::string_view body) {
    // The size is checked before any parsing, so an oversized body is never parsed.
    if (body.size() > kMaxUpdateFileBytes) return std::unexpected("the update file is too large");

    auto invalid = [](const std::string& message) {
        return std::unexpected(fmt::format("the update file isn't valid: {}", message));
    };
    auto document = firmware::parse_strict_json(body);
    if (!document) return invalid(document.error());
    UpdateFile file;
    JsonFields fields(*document);
    file.version = fields.text("version");
    file.notes = fields.text_or("notes", "");
    file.pub_date = fields.text_or_null("pub_date");
    file.firmware = fields.text_or_null("firmware");
    const Json& history = fields.value_or_null("history");
    // fields.ok is tested once, after all the reads, so the message is whichever error JsonFields
    // kept from them.
    if (!fields.ok()) return invalid(*fields.error());
    auto platforms = read_platforms(*document);
    if (!platforms) return invalid(platforms.error());
    file.platforms = std::move(*platforms);

    // Version validity is tested only after the structure reads cleanly, which keeps structural
    // errors first.
    if (!core::is_valid_version(file.version))
        return std::unexpected(fmt::format("the update file has version \"{}\"", file.version));
    if (file.platforms.empty()) return std::unexpected("the update file names no installer");
    for (const auto& [key, entry] : file.platforms)
        if (auto problem = platform_problem(key, entry)) return std::unexpected(*problem);

    // Notes are cut only once the file has passed every rule that can fail it.
    file.notes = cut_notes(file.notes);
    auto read = read_history(history);
    if (!read) {
        core::log::warn(kModule,
                        "App update: the update file's history isn't a list of versions with notes; "
                        "showing its notes: {}",
                        read.error());
    } else if (!read->empty() && !history_usable(*read, file.version)) {
        core::log::warn(kModule, "App update: the {} update file's history isn't usable; showing its notes",
                        file.version);
    } else {
        file.history = std::move(*read);
    }
    return file;
}

Json to_json(const VersionNotes& notes) {
    return Json{{"version", notes.version}, {"notes", notes.notes}};
}

Json to_json(const std::vector<VersionNotes>& notes) {
    Json list = Json::array();
    for (const auto& entry : notes) list.push_back(to_json(entry));
    return list;
}

// Any element that is not an object with string "version" and "notes" makes the whole result
// nothing, not a partial list. An empty array gives an empty list.
std::optional<std::vector<VersionNotes>> version_notes_from_json(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<VersionNotes> list;
    for (const auto& element : value) {
        if (!element.is_object() || !element.contains("version") || !element.contains("notes") ||
            !element["version"].is_string() || !element["notes"].is_string())
            return std::nullopt;
        list.push_back({element["version"].get<std::string>(), element["notes"].get<std::string>()});
    }
    return list;
}

}  // namespace vkt::app_update
