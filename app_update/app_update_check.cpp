// The check: the channels' update files, the rollout and the firmware list's app entries, and the offer that
// follows from them.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

#include "app_update/app_update.h"
#include "app_update/app_update_events.h"
#include "app_update/app_update_files.h"
#include "app_update/app_update_state.h"
#include "app_update/offer.h"
#include "app_update/update_file.h"
#include "core/expected.h"
#include "core/logger.h"
#include "firmware/catalogue/catalogue.h"
#include "firmware/rollout/release_channels.h"
#include "services/net/server.h"
#include "services/net/url.h"

namespace vkt::app_update {
namespace {

// A release channel's name and the path of its update file under the server address.
struct Channel {
    const char* name;
    const char* path;
};
// The check fetches the channels in this order, and channel_address falls back to the first entry
// for names it doesn't know.
constexpr Channel kChannels[] = {
    {"stable", "app/latest.json"}, {"staged", "app/staged/latest.json"}, {"beta", "app/beta/latest.json"}};

// Why this computer cannot check at all, or nothing.
std::optional<std::string> check_precondition(const Environment& environment,
                                              const std::optional<std::string>& server) {
    // The requirements are tested in this order, so the reason reported is the first one missing:
    // updater key, package kind, server.
    if (!updater_key_configured(environment.public_key)) return "this build has no updater key";
    if (!environment.kind || !environment.kind()) return kNoPackageKind;
    if (!server) return "this build has no VKT server";
    return std::nullopt;
}

void fail_check(UpdateContext& app, bool was_ready, const std::string& message) {
    core::log::warn(kModule, "App update: check failed: {}", message);
    // While a package is ready, a failed check keeps the Ready status and is only logged.
    if (!was_ready) change_status(app, Status::check_failed(message));
}

void settle_offer(UpdateContext& app, bool was_ready, const Offer& offer, bool catalogue_read) {
    auto& state = app.app_update;
    core::log::info(kModule, "App update: {} available ({}{})", offer.version, offer.channel,
                    offer.security ? ", security" : "");
    // A ready package of the offered version stays as it is. Any other offer first drops the
    // download, whether it is running or kept.
    if (was_ready && state.package_version() == offer.version) return;
    drop_download(app);
    if (!offer.installable) {
        change_status(app, Status::manual(offer, "this release has no package of this kind", std::nullopt));
        return;
    }
    change_status(app, Status::available(offer));
    // Without the verified catalogue the offer is shown but never downloaded automatically, even
    // with auto download on.
    if (!catalogue_read) {
        core::log::info(kModule, "App update: no catalogue, so {} isn't downloaded automatically",
                        offer.version);
        return;
    }
    if (read_settings(state.environment().data_folder).auto_download)
        (void)start_download(app, /*from_failed=*/false);
}

}  // namespace

std::string channel_address(const std::string& base_address, const std::string& channel) {
    for (const auto& known : kChannels)
        if (channel == known.name)
            return services::address_with_path(base_address, "/" + std::string(known.path));
    // An unknown channel name gets the stable file's address.
    return services::address_with_path(base_address, "/" + std::string(kChannels[0].path));
}

void check_for_update(UpdateContext& app) {
    auto& state = app.app_update;
    // The check lock serializes checks: a second caller waits for the running check to end, then
    // runs its own.
    std::lock_guard check(state.check_lock());
    if (state.stopping()) return;
    auto status = state.status();
    // A check never interrupts a download under way; it returns without changing the status.
    if (status.state == State::Downloading) return;
    bool was_ready = status.state == State::Ready;
    // A ready package keeps showing Ready during the check instead of checking.
    if (!was_ready) change_status(app, Status::checking());

    const auto& environment = state.environment();
    auto server = app.server.address();
    if (auto problem = check_precondition(environment, server)) return fail_check(app, was_ready, *problem);

    bool beta = app.channels.beta();
    std::vector<Candidate> candidates;
    std::vector<std::string> problems;
    for (const auto& channel : kChannels) {
        // The beta file is fetched only while the beta setting is on.
        if (std::string_view(channel.name) == "beta" && !beta) continue;
        // The stopping flag is tested before each fetch and after the slow ones, so shutdown need
        // not wait out a whole check.
        if (state.stopping()) return;
        auto body =
            services::bounded_download(services::address_with_path(*server, "/" + std::string(channel.path)),
                                       kUpdateFileTimeLimit, kMaxUpdateFileBytes);
        // A failed download and an unreadable file both become one problem text for that channel.
        auto file = body ? read_update_file(*body) : std::unexpected(body.error());
        if (file) {
            candidates.push_back({channel.name, std::move(*file)});
        } else {
            core::log::info(kModule, "App update: {}: {}", channel.name, file.error());
            problems.push_back(file.error());
        }
    }
    // The check fails only when no channel gave a usable file; the problems are joined by
    // semicolons, so problems a and b read "a; b".
    if (candidates.empty()) return fail_check(app, was_ready, fmt::format("{}", fmt::join(problems, "; ")));

    if (state.stopping()) return;
    auto rollout = app.channels.load_rollout(firmware::fetch_rollout_file(*server));
    auto rollout_number = app.channels.rollout_number();
    auto catalogue = firmware::fetch_and_verify_catalogue(*server);
    std::vector<firmware::AppRelease> apps;
    // A catalogue that fails to fetch or verify leaves the app list empty, so no version is known
    // as withdrawn or as a security release.
    if (catalogue)
        apps = catalogue->apps;
    else
        core::log::warn(kModule, "App update: no catalogue, so no withdrawn or security versions known: {}",
                        catalogue.error());
    if (state.stopping()) return;

    auto settings = read_settings(environment.data_folder);
    OfferRules rules{environment.running_version, beta, settings.skipped, apps, rollout, rollout_number,
                     environment.kind()};
    // No offer under these rules means up to date, which also drops any running or kept download.
    auto offer = choose_offer(candidates, rules);
    if (!offer) {
        core::log::info(kModule, "App update: up to date ({})", environment.running_version);
        drop_download(app);
        change_status(app, Status::up_to_date());
        return;
    }
    settle_offer(app, was_ready, *offer, catalogue.has_value());
}

}  // namespace vkt::app_update
