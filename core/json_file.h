// Small per-user JSON files: written whole to "NAME.tmp" and renamed over NAME, so that a reader never meets
// half a file; read back as nothing when missing or malformed, so that the caller falls back to its defaults.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/expected.h"
#include "core/json.h"

namespace vkt::core {

// The document in `file`, or nothing when the file is missing, unreadable or not JSON.
std::optional<Json> read_json_file(const std::filesystem::path& file);

// Writes `document` to "<file>.tmp" (creating the folder and its parents) and renames it over `file`:
// compact JSON, or indented by `indent` blanks a level when it is 0 or more. Nothing on success, else why it
// failed.
[[nodiscard]] Expected<void> write_json_file(const std::filesystem::path& file, const Json& document,
                                             int indent = -1);

}  // namespace vkt::core
