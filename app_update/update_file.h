// The update file a release channel publishes: the newest configurator version, its notes, earlier versions'
// notes, and one signed package per package kind. Read and checked in a fixed order; the first rule broken is
// the file's message, and a file that breaks none is the only kind that may lead to an offer.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "core/json.h"

namespace vkt::app_update {

inline constexpr std::size_t kMaxUpdateFileBytes = 65536;
inline constexpr std::size_t kMaxNotesCharacters = 4000;

struct PlatformEntry {
    std::string signature;
    std::string url;
};

struct VersionNotes {
    std::string version;
    std::string notes;

    bool operator==(const VersionNotes&) const = default;
};

struct UpdateFile {
    std::string version;
    std::string notes;
    std::optional<std::string> pub_date;
    std::map<std::string, PlatformEntry> platforms;  // by platform key
    std::vector<VersionNotes> history;
    std::optional<std::string> firmware;
};

// The file in `body`, or the message of the first rule it breaks. History problems are warnings (logged),
// never a failure.
core::Expected<UpdateFile> read_update_file(std::string_view body);

// The package's file name: the address's last path segment, when it is one this program can save.
std::optional<std::string> package_file_name(std::string_view url);

Json to_json(const VersionNotes& notes);
Json to_json(const std::vector<VersionNotes>& notes);
// A list of {version, notes} as stored in pending-update.json; nothing when it is not one.
std::optional<std::vector<VersionNotes>> version_notes_from_json(const Json& value);

}  // namespace vkt::app_update
