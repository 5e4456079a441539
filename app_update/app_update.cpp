/*
 * Keeps the update manager's stored status and its settings file in step with the window. Every
 * status change goes through change_status, which stores the status and emits the whole view under
 * one lock. The skip and auto-download commands rewrite the settings under the settings lock and
 * then act on the current status. The start-up step turns a pending-update record from the
 * previous run into the after-update notice, then starts the background check.
 */
#include "app_update/app_update.h"

#include <exception>

#include "app_update/app_update_events.h"
#include "app_update/app_update_files.h"
#include "app_update/app_update_state.h"
#include "core/events.h"
#include "core/logger.h"
#include "core/version.h"
#include "firmware/firmware_state.h"

namespace vkt::app_update {
namespace {

#ifdef NDEBUG
// Sent to the interface as `debug`, so it is true unless NDEBUG is defined.
constexpr bool kDevelopmentBuild = false;
#else
constexpr bool kDevelopmentBuild = true;
#endif

// Reads the settings file afresh on each call; `kind` gets an empty value when the environment has
// no kind function.
Json view_of(AppUpdateState& state, const Status& status) {
    const auto& environment = state.environment();
    auto settings = read_settings(environment.data_folder);
    auto after = state.after_update();
    return Json{{"available", true},
                {"debug", kDevelopmentBuild},
                {"kind", package_kind_json(environment.kind ? environment.kind() : std::nullopt)},
                {"autoDownload", settings.auto_download},
                {"skipped", settings.skipped ? Json(*settings.skipped) : Json(nullptr)},
                {"status", to_json(status)},
                {"afterUpdate", after ? to_json(*after) : Json(nullptr)}};
}

}  // namespace

void change_status(UpdateContext& app, Status status) {
    auto& state = app.app_update;
    // Holding the order lock across both the store and the emit keeps two threads from emitting
    // their views in another order than the one in which they stored their statuses.
    std::lock_guard order(state.event_order());
    state.store_status(std::move(status));
    try {
        app.events.emit(core::kAppUpdateStateEvent, view_of(state, state.status()));
    } catch (const std::exception& error) {
        core::log::warn(kModule, "App update: couldn't tell the window: {}", error.what());
    }
}

void drop_download(UpdateContext& app) {
    if (auto task = app.app_update.take_download()) task->stop();
    app.app_update.forget_package();
}

Json update_view(UpdateContext& app) {
    return view_of(app.app_update, app.app_update.status());
}

core::CommandResult skip_version(UpdateContext& app, const std::optional<std::string>& version) {
    auto& state = app.app_update;
    // A null version clears the skip; a text that is not a valid version is refused before the
    // settings are touched.
    if (version && !core::is_valid_version(*version)) return core::CommandResult::failure("Not a version");
    {
        auto folder = state.settings_lock();
        if (!folder) return core::CommandResult::failure(core::failed_to_lock_state());
        auto settings = read_settings(**folder);
        settings.skipped = version;
        if (auto written = write_settings(**folder, settings); !written)
            return core::CommandResult::failure(written.error());
    }
    auto status = state.status();
    // Skipping the version now on offer drops its download and shows up to date, unless that offer
    // is a security release, which stays offered.
    if (version && status.offer && status.offer->version == *version && !status.offer->security) {
        drop_download(app);
        change_status(app, Status::up_to_date());
    }
    return core::CommandResult::success(update_view(app));
}

core::CommandResult set_auto_download(UpdateContext& app, bool on) {
    auto& state = app.app_update;
    {
        auto folder = state.settings_lock();
        if (!folder) return core::CommandResult::failure(core::failed_to_lock_state());
        auto settings = read_settings(**folder);
        settings.auto_download = on;
        if (auto written = write_settings(**folder, settings); !written)
            return core::CommandResult::failure(written.error());
    }
    // Turning the option on starts a download at once only while an offer waits as Available; the
    // start's own result is ignored.
    if (on && state.status().state == State::Available) (void)start_download(app, /*from_failed=*/false);
    return core::CommandResult::success(update_view(app));
}

void after_update_shown(UpdateContext& app) {
    app.app_update.set_after_update(std::nullopt);
}

void settle_pending_update(UpdateContext& app) {
    auto& state = app.app_update;
    const auto& environment = state.environment();
    auto read = read_pending(environment.data_folder);
    if (read.found == PendingRead::Found::Pending) {
        const auto& pending = read.pending;
        // Installed means the running version is the record's target: a record from 1.2 to 1.3
        // counts as a success when read by 1.3 and as a failure when read by 1.2.
        bool installed = pending.to == environment.running_version;
        if (installed)
            core::log::info(kModule, "App update: now running {} (was {})", pending.to, pending.from);
        else
            core::log::warn(kModule, "App update: {} didn't install; still running {}", pending.to,
                            environment.running_version);
        state.set_after_update(AfterUpdate{pending.to, pending.notes, pending.notes_by_version, installed});
    }
    // Any result other than Nothing removes the file, including one that was not read as pending,
    // so the next start does not settle it again.
    if (read.found != PendingRead::Found::Nothing) remove_pending(environment.data_folder);
    state.start_background([&app] { check_for_update(app); });
}

}  // namespace vkt::app_update
