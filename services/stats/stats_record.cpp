/*
 * Converts the statistics record and the pedal between their structs and JSON, and reads and
 * writes the record's file. A member that is absent or null simply stays empty. Any failure at
 * file level gives the empty record: a missing or unparsable file, or a member of the wrong kind.
 */
#include "services/stats/stats_record.h"

#include <cstdint>
#include <limits>

#include "core/json_file.h"

namespace vkt::services {
namespace {

constexpr int kIndent = 2;

Json or_null(const std::optional<std::string>& text) {
    return text ? Json(*text) : Json(nullptr);
}

// Reads an optional member of the expected kind into `out`; false when the member is there with another kind.
template <typename T, typename Check>
bool read_optional(const Json& document, const char* key, Check is_kind, std::optional<T>& out) {
    auto found = document.find(key);
    // Absent and null are treated alike, so the null that stats_record_json writes for an empty
    // member reads back as empty.
    if (found == document.end() || found->is_null()) return true;
    if (!is_kind(*found)) return false;
    out = found->template get<T>();
    return true;
}

bool is_text(const Json& value) {
    return value.is_string();
}
bool is_flag(const Json& value) {
    return value.is_boolean();
}
bool is_whole_number(const Json& value) {
    // Unsigned integers above the int64 range are rejected, so the value read into the int64
    // optional fits. Signed integers, negatives included, pass; a float such as 1.5 fails.
    return value.is_number_integer() &&
           (!value.is_number_unsigned() ||
            value.get<std::uint64_t>() <=
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
}

}  // namespace

Json stats_record_json(const StatsRecord& record) {
    Json document = Json::object();
    document["consent"] = record.consent ? Json(*record.consent) : Json(nullptr);
    document["installId"] = or_null(record.install_id);
    document["lastReport"] = record.last_report ? Json(*record.last_report) : Json(nullptr);
    document["lastAppVersion"] = or_null(record.last_app_version);
    document["queue"] = Json::array();
    for (const auto& event : record.queue) document["queue"].push_back(event);
    document["pendingDelete"] = or_null(record.pending_delete);
    return document;
}

std::optional<StatsRecord> stats_record_from_json(const Json& document) {
    if (!document.is_object()) return std::nullopt;
    StatsRecord record;
    if (!read_optional(document, "consent", is_flag, record.consent) ||
        !read_optional(document, "installId", is_text, record.install_id) ||
        !read_optional(document, "lastReport", is_whole_number, record.last_report) ||
        !read_optional(document, "lastAppVersion", is_text, record.last_app_version) ||
        !read_optional(document, "pendingDelete", is_text, record.pending_delete))
        return std::nullopt;
    // Each queued event must be an object, but its members are not checked here;
    // drop_outdated_events later discards events without a valid day.
    if (auto queue = document.find("queue"); queue != document.end() && !queue->is_null()) {
        if (!queue->is_array()) return std::nullopt;
        for (const auto& event : *queue) {
            if (!event.is_object()) return std::nullopt;
            record.queue.push_back(event);
        }
    }
    return record;
}

StatsRecord read_stats_record(const std::filesystem::path& file) {
    auto document = core::read_json_file(file);
    if (!document) return {};
    // A document of the wrong shape gives the empty record, the same as a missing file, so one bad
    // member discards all the others too.
    return stats_record_from_json(*document).value_or(StatsRecord{});
}

core::Expected<void> write_stats_record(const std::filesystem::path& file, const StatsRecord& record) {
    return core::write_json_file(file, stats_record_json(record), kIndent);
}

Json stats_pedal_json(const StatsPedal& pedal) {
    return Json{{"firmwareVersion", pedal.firmware_version}, {"buildId", or_null(pedal.build_id)}};
}

StatsPedal stats_pedal_from_json(const Json& value) {
    StatsPedal pedal{value.at("firmwareVersion").get<std::string>(), std::nullopt};
    // A buildId that is not text, null included, leaves the build id empty; at() still requires
    // the member to be present.
    if (const auto& build = value.at("buildId"); build.is_string()) pedal.build_id = build.get<std::string>();
    return pedal;
}

}  // namespace vkt::services
