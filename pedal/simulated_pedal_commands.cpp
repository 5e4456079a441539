/*
 * Parses and answers the simulated_pedal_set_inputs command. channel_foot reads one channel's JSON
 * entry, and change_foot applies all three entries and the noise to a copy of the foot, writing it
 * back only when every entry is valid. foot_json turns a foot back into the same JSON shape. The
 * registered handler reads the pedal's current foot, changes it, and sets and logs it only when it
 * differs. On success it answers the resulting foot, and the command is marked to exist only with
 * --simulated-pedal.
 */
#include "pedal/simulated_pedal_commands.h"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "core/logger.h"

namespace vkt::pedal {
namespace {

using simulated::ChannelFoot;

// Indexed by the channel number 0 to 2, in the order of Foot::channels; used only to name the
// channel in the error text.
constexpr const char* kChannelNames[] = {"clutch", "brake", "throttle"};

// Accepts exactly the string "sweep", or an object with one key, "raw" or "travel", whose value is
// in range. A second key, another key or a bad value gives nothing, which change_foot turns into
// an error. "sweep" maps to a default-constructed ChannelFoot.
std::optional<ChannelFoot> channel_foot(const Json& entry) {
    if (entry.is_string() && entry.get<std::string>() == "sweep") return ChannelFoot{};
    if (!entry.is_object() || entry.size() != 1) return std::nullopt;
    if (auto raw = entry.find("raw"); raw != entry.end()) {
        // 0xFFFFFF is 16777215, the largest 24-bit count, so {"raw": 16777216} is refused; the
        // integer check also refuses {"raw": 1.5} rather than truncating it.
        if (!raw->is_number_integer() || raw->get<std::int64_t>() < 0 || raw->get<std::int64_t>() > 0xFFFFFF)
            return std::nullopt;
        return ChannelFoot{ChannelFoot::Hold::Raw, static_cast<double>(raw->get<std::int64_t>())};
    }
    if (auto travel = entry.find("travel"); travel != entry.end()) {
        // Any JSON number passes, integer or not, so {"travel": 1} and {"travel": 0.25} are both
        // held; 1.01 is refused.
        if (!travel->is_number() || travel->get<double>() < 0 || travel->get<double>() > 1)
            return std::nullopt;
        return ChannelFoot{ChannelFoot::Hold::Travel, travel->get<double>()};
    }
    return std::nullopt;
}

}  // namespace

core::Expected<void> change_foot(simulated::Foot& foot, const Json& args) {
    // Works on a copy, so a bad entry at channel 2 leaves the caller's foot wholly unchanged,
    // channels 0 and 1 included; only the final assignment writes it.
    simulated::Foot changed = foot;
    const Json& channels = args.at("channels");
    for (std::size_t channel = 0; channel < 3; ++channel) {
        const Json& entry = channels.at(channel);
        // A null entry keeps that channel as it is.
        if (entry.is_null()) continue;
        auto held = channel_foot(entry);
        if (!held)
            return std::unexpected(fmt::format(
                "The {}'s entry must be null, \"sweep\", {{\"raw\": 0 to 16777215}} or {{\"travel\": 0 to "
                "1}}, not {}",
                kChannelNames[channel], entry.dump()));
        changed.channels[channel] = *held;
    }
    // An absent or null noise keeps the old noise_counts.
    if (const auto noise = args.find("noise"); noise != args.end() && !noise->is_null())
        changed.noise_counts = noise->get<double>();
    foot = changed;
    return {};
}

Json foot_json(const simulated::Foot& foot) {
    Json channels = Json::array();
    for (const ChannelFoot& held : foot.channels) {
        switch (held.hold) {
            case ChannelFoot::Hold::Sweep:
                channels.push_back("sweep");
                break;
            case ChannelFoot::Hold::Raw:
                channels.push_back({{"raw", static_cast<std::int64_t>(held.value)}});
                break;
            case ChannelFoot::Hold::Travel:
                channels.push_back({{"travel", held.value}});
                break;
        }
    }
    return {{"channels", std::move(channels)}, {"noise", foot.noise_counts}};
}

void register_simulated_pedal_commands(core::Registry& registry,
                                       const std::shared_ptr<SimulatedPedal>& pedal) {
    registry.add(kSimulatedInputsCommand,
                 {{"channels", core::ArgType::fixed_list(core::ArgType::any(), 3)},
                  {"noise", core::ArgType::u32().or_null()}},
                 [pedal](const Json& args, core::CommandContext&) {
                     simulated::Foot foot = pedal->foot();
                     if (auto changed = change_foot(foot, args); !changed)
                         return core::CommandResult::failure(changed.error());
                     // Skips the set and the log line when nothing changed, e.g. when all three
                     // entries and the noise are null.
                     if (foot != pedal->foot()) {
                         pedal->set_foot(foot);
                         core::log::info("hid_service", "The simulated foot: {}", foot_json(foot).dump());
                     }
                     return core::CommandResult::success(foot_json(foot));
                 });
    registry.mark_only_with(kSimulatedInputsCommand, "--simulated-pedal");
}

}  // namespace vkt::pedal
