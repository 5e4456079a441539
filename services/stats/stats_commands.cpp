/*
 * Registers the usage-statistics commands. Each one reads the statistics state through the
 * caller's unique_ptr at call time, so a state filled in after registration is seen by later
 * calls. While the pointer is empty, stats_status reports the statistics as unavailable and
 * stats_set_consent fails with a fixed message. The two recording commands succeed without doing
 * anything.
 */
#include "services/stats/stats_commands.h"

#include "services/stats/stats_state.h"

namespace vkt::services {
namespace {

using core::ArgType;
using core::CommandContext;
using core::CommandResult;

std::string no_statistics() {
    return "This build sends no usage statistics";
}

ArgType stats_pedal_type() {
    return ArgType::record({{"firmwareVersion", ArgType::text()}, {"buildId", ArgType::text().or_null()}});
}

ArgType flash_record_type() {
    auto text = ArgType::text();
    return ArgType::record({{"fromVersion", text},
                            {"toVersion", text},
                            {"imageSha256", text},
                            {"result", text},
                            {"step", text},
                            {"durationSeconds", ArgType::u64()},
                            {"retried", ArgType::boolean()}});
}

CommandResult stats_status(StatsState* stats) {
    // An absent state and a user who has not been asked both give a null consent; `available` is
    // what tells the two cases apart.
    auto consent = stats ? stats->consent() : std::nullopt;
    return CommandResult::success(
        Json{{"available", stats != nullptr}, {"consent", consent ? Json(*consent) : Json(nullptr)}});
}

CommandResult stats_set_consent(const Json& args, StatsState* stats) {
    if (!stats) return CommandResult::failure(no_statistics());
    // When changing the consent fails, the state's own message is passed on as the command's
    // failure text.
    if (auto changed = stats->set_consent(args.at("on").get<bool>()); !changed)
        return CommandResult::failure(changed.error());
    return CommandResult::success();
}

CommandResult stats_set_pedal(const Json& args, StatsState* stats) {
    // Without a state the pedal is dropped and the command still succeeds, so the interface does
    // not need to check availability first.
    if (stats) {
        // Left out and null both mean no pedal.
        auto pedal = args.find("pedal");
        bool none = pedal == args.end() || pedal->is_null();
        stats->set_pedal(none ? std::nullopt : std::optional(stats_pedal_from_json(*pedal)));
    }
    return CommandResult::success();
}

CommandResult stats_record_flash(const Json& args, StatsState* stats) {
    // The record's members are those flash_record_type declares, so the argument check covers
    // every at() and get() in flash_record_from_json.
    if (stats) stats->record_flash(flash_record_from_json(args.at("record")));
    return CommandResult::success();
}

}  // namespace

void register_stats_commands(core::Registry& registry, const std::unique_ptr<StatsState>& stats) {
    registry.add("stats_status", {},
                 [&stats](const Json&, CommandContext&) { return stats_status(stats.get()); });
    registry.add(
        "stats_set_consent", {{"on", ArgType::boolean()}},
        [&stats](const Json& args, CommandContext&) { return stats_set_consent(args, stats.get()); });
    // The pedal's lock is only ever held to copy or replace the record (never across the statistics file or
    // the sender's network), so setting it never waits. stats_status is not so: the consent's lock is held
    // while the statistics file is written.
    registry.add(
        "stats_set_pedal", {{"pedal", stats_pedal_type().or_null()}},
        [&stats](const Json& args, CommandContext&) { return stats_set_pedal(args, stats.get()); },
        core::Lane::Inline);
    registry.add(
        "stats_record_flash", {{"record", flash_record_type()}},
        [&stats](const Json& args, CommandContext&) { return stats_record_flash(args, stats.get()); });
}

}  // namespace vkt::services
