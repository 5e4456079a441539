/*
 * Reads and writes release-channels.json as one object with beta, rolloutNumber and lastRollout.
 * The writer always writes all three fields, with null for none, and the reader accepts that shape
 * back.
 */
#include "firmware/rollout/release_channels_file.h"

#include "core/json_file.h"
#include "core/strict_json.h"

namespace vkt::firmware {

ChannelsFile read_channels_file(const std::filesystem::path& folder) {
    // An empty folder path or an unreadable file gives the defaults.
    if (folder.empty()) return {};
    auto document = core::read_json_file(folder / kChannelsFileName);
    if (!document) return {};
    JsonFields fields(*document);
    ChannelsFile file;
    file.beta = fields.flag_or("beta", false);
    const Json& number = fields.value_or_null("rolloutNumber");
    const Json& last = fields.value_or_null("lastRollout");
    // A field of the wrong type makes the whole file read as the defaults, which drops all three
    // values and not just the bad one.
    if (!fields.ok()) return {};
    if (!number.is_null()) {
        if (!number.is_number_unsigned()) return {};
        // A number of 100 or more is dropped without failing, and the other fields are kept. The
        // bound is checked on the 64-bit value before it is narrowed to unsigned.
        if (number.get<std::uint64_t>() < 100) file.rollout_number = number.get<unsigned>();
    }
    if (!last.is_null()) {
        auto releases = read_rollout_object(last);
        // A stored rollout that fails validation discards the whole file.
        if (!releases) return {};
        file.last_rollout = std::move(*releases);
    }
    return file;
}

core::Expected<void> write_channels_file(const std::filesystem::path& folder, const ChannelsFile& file) {
    if (folder.empty()) return std::unexpected("no app data folder");
    Json document = Json::object();
    document["beta"] = file.beta;
    document["rolloutNumber"] = file.rollout_number ? Json(*file.rollout_number) : Json(nullptr);
    document["lastRollout"] = file.last_rollout ? rollout_to_json(*file.last_rollout) : Json(nullptr);
    return core::write_json_file(folder / kChannelsFileName, document);
}

}  // namespace vkt::firmware
