/*
 * Registers four commands: fetch the firmware list, read the beta-release switch, set it, and
 * download an image. Each command is bound to the state objects passed in.
 * fetch_firmware_catalogue takes the server address and passes it to fetch_and_verify_catalogue.
 * It filters the list's firmware entries through the rollout, stores the remaining ones in
 * FirmwareState, and returns them with the list's withdrawn and app entries. The lambdas capture
 * the states by reference, so those states must outlive the registry.
 */
#include "firmware/catalogue/catalogue_commands.h"

#include <chrono>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/channel.h"
#include "core/logger.h"
#include "firmware/catalogue/catalogue.h"
#include "firmware/download.h"
#include "firmware/rollout/release_channels.h"

namespace vkt::firmware {
namespace {

using core::CommandResult;

constexpr const char* kModule = "firmware_catalogue";

// "1.4.0 (stable)", or "1.4.1 (staged, security)".
std::string offered_item(const CatalogueEntry& entry) {
    return fmt::format("{} ({}{})", entry.version, entry.channel, entry.security ? ", security" : "");
}

template <typename Entry>
Json json_list(const std::vector<Entry>& entries) {
    Json list = Json::array();
    for (const auto& entry : entries) list.push_back(to_json(entry));
    return list;
}

CommandResult fetch_firmware_catalogue(services::ServerState& server, ChannelsState& channels,
                                       FirmwareState& firmware) {
    auto base = server.address();
    if (!base) return CommandResult::failure("No VKT server, so no firmware list");
    auto catalogue = fetch_and_verify_catalogue(*base);
    if (!catalogue) return CommandResult::failure(catalogue.error());
    std::string address = catalogue_address(*base);

    // An expired list is still used; the expiry only causes a warning and the outOfDate flag in
    // the result.
    bool out_of_date = catalogue_out_of_date(catalogue->expires, std::chrono::system_clock::now());
    if (out_of_date)
        core::log::warn(kModule, "Firmware catalogue from {} is past its expiry {}", address,
                        *catalogue->expires);

    // firmware_offered decides each entry using the releases loaded from the server's rollout file
    // and the channel state's rollout number.
    auto releases = channels.load_rollout(fetch_rollout_file(*base));
    unsigned rollout_number = channels.rollout_number();
    std::vector<CatalogueEntry> offered;
    for (auto& entry : catalogue->firmware)
        if (firmware_offered(entry, releases, rollout_number)) offered.push_back(entry);
    // offered is built only from catalogue entries, so the unsigned difference cannot wrap; e.g. 5
    // entries with 3 offered logs 2 held back.
    if (auto held_back = catalogue->firmware.size() - offered.size(); held_back > 0)
        core::log::info(kModule, "Firmware catalogue: {} entries held back by the rollout", held_back);

    // The JSON and the log texts are built before offered is moved into set_offered, because the
    // vector can't be read after the move.
    Json entries = json_list(offered);
    std::vector<std::string> items;
    for (const auto& entry : offered) items.push_back(offered_item(entry));
    // A false return is reported as a lock failure, and the command then returns no entries.
    if (!firmware.set_offered(std::move(offered)))
        return CommandResult::failure(core::failed_to_lock_state());
    core::log::info(kModule, "Firmware catalogue from {}: {}", address, fmt::join(items, ", "));

    Json result = Json::object();
    result["entries"] = std::move(entries);
    result["withdrawn"] = json_list(catalogue->withdrawn);
    result["apps"] = json_list(catalogue->apps);
    result["outOfDate"] = out_of_date;
    result["betaReleases"] = channels.beta();
    return CommandResult::success(std::move(result));
}

CommandResult download(const Json& args, core::CommandContext& context, FirmwareState& firmware) {
    // The progress channel comes from the onProgress argument; each download_firmware callback
    // sends one message with the bytes received so far and the total.
    auto channel = context.channel(args, "onProgress");
    auto downloaded = download_firmware(firmware, args.at("sha256").get<std::string>(),
                                        [&](std::size_t received, std::uint64_t total) {
                                            channel->send(Json{{"received", received}, {"total", total}});
                                        });
    if (!downloaded) return CommandResult::failure(downloaded.error());
    return CommandResult::success(to_json(*downloaded));
}

}  // namespace

void register_firmware_catalogue_commands(core::Registry& registry, services::ServerState& server,
                                          ChannelsState& channels, FirmwareState& firmware) {
    registry.add("fetch_firmware_catalogue", {},
                 [&server, &channels, &firmware](const Json&, core::CommandContext&) {
                     return fetch_firmware_catalogue(server, channels, firmware);
                 });
    registry.add("release_channels_status", {}, [&channels](const Json&, core::CommandContext&) {
        // available is a constant true; only beta depends on state.
        return CommandResult::success(Json{{"available", true}, {"beta", channels.beta()}});
    });
    registry.add("set_beta_releases", {{"on", core::ArgType::boolean()}},
                 [&channels](const Json& args, core::CommandContext&) {
                     // The error set_beta gives back becomes the command's failure text.
                     if (auto changed = channels.set_beta(args.at("on").get<bool>()); !changed)
                         return CommandResult::failure(changed.error());
                     return CommandResult::success();
                 });
    registry.add("download_firmware",
                 {{"sha256", core::ArgType::text()}, {"onProgress", core::ArgType::channel()}},
                 [&firmware](const Json& args, core::CommandContext& context) {
                     return download(args, context, firmware);
                 });
}

}  // namespace vkt::firmware
