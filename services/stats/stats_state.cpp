/*
 * StatsState keeps the statistics record behind one lock and the current pedal behind another, and
 * owns a schedule whose runs call run_stats_sender on this same object. load reads the file once
 * at start-up, may queue an "installed" update event and saves; start_reporting then starts the
 * loop. Recording an event checks consent first, builds the event and hands it to queue, which
 * checks consent again under the lock through change_record and saves after each accepted change.
 * set_consent changes and saves the record under the lock, and only after releasing it logs and
 * asks the schedule for a run.
 */
#include "services/stats/stats_state.h"

#include <utility>

#include "core/app_identity.h"
#include "core/expected.h"
#include "core/logger.h"
#include "core/paths.h"
#include "services/desktop/platform.h"
#include "services/net/server.h"
#include "services/stats/stats_install_id.h"
#include "services/stats/stats_sender.h"

namespace vkt::services {
namespace {

constexpr std::string_view kModule = "stats";

}  // namespace

StatsState::StatsState(StatsSettings settings)
    : settings_(std::move(settings)),
      schedule_([this](bool send_events) { run_stats_sender(*this, send_events); }) {}

StatsState::~StatsState() {
    // Stopping in the body ends the loop and any waiting run before any member is destroyed, since
    // runs reach the record and settings through this object.
    schedule_.stop();
}

void StatsState::load() {
    auto record = record_.lock();
    // On a failed lock the file is not read and nothing is saved.
    if (!record) return;
    **record = read_stats_record(settings_.file);
    auto& r = **record;
    // Example: last_app_version "1.2", running "1.3", consent true and an id present queue an
    // "installed" event from 1.2 to 1.3; a first start with no last_app_version queues nothing,
    // and an unanswered consent (nullopt) never equals true.
    if (r.last_app_version && *r.last_app_version != settings_.running_version && r.consent == true &&
        r.install_id) {
        auto event = app_update_event(utc_day(settings_.clock()), *r.last_app_version,
                                      settings_.running_version, "installed");
        queue_event(r.queue, std::move(event.value()), today());
    }
    // Saved even when unchanged, so the next start compares against the version running now.
    r.last_app_version = settings_.running_version;
    save(r);
}

void StatsState::start_reporting() {
    schedule_.start_loop(settings_.first_run, settings_.run_interval);
}

void StatsState::stop_reporting() {
    schedule_.stop();
}

std::optional<bool> StatsState::consent() {
    auto record = record_.lock();
    // Both a failed lock and a consent the user never gave come back as nullopt.
    return record ? (*record)->consent : std::nullopt;
}

std::optional<std::string> StatsState::consented_install_id() {
    auto record = record_.lock();
    if (!record || (*record)->consent != true) return std::nullopt;
    return (*record)->install_id;
}

core::Expected<void> StatsState::set_consent(bool on) {
    {
        auto record = record_.lock();
        if (!record) return std::unexpected(core::failed_to_lock_state());
        auto& r = **record;
        if (on) {
            // An existing id is kept; after turning consent off the id has moved to
            // pending_delete, so turning it on again makes a new id while the old deletion stays
            // owed.
            if (!r.install_id) {
                r.install_id = new_install_id();
                if (!r.install_id)
                    return std::unexpected(
                        "Could not make an installation id: the system's random source failed");
            }
            r.consent = true;
        } else {
            r.consent = false;
            r.queue.clear();
            r.last_report.reset();
            // exchange moves the id into pending_delete and clears install_id; without an id, any
            // earlier pending_delete is left as it was.
            if (r.install_id) r.pending_delete = std::exchange(r.install_id, std::nullopt);
        }
        save(r);
    }
    // Logging and the run request happen after the scope above has released the record lock.
    core::log::info(kModule, "Usage statistics turned {}", on ? "on" : "off");
    // The run is asked for with send_events false.
    request_run(false);
    return {};
}

void StatsState::set_pedal(std::optional<StatsPedal> pedal) {
    // When the lock fails, the new pedal is dropped without a message.
    if (auto current = pedal_.lock()) **current = std::move(pedal);
}

std::optional<StatsPedal> StatsState::pedal() {
    auto current = pedal_.lock();
    return current ? **current : std::nullopt;
}

void StatsState::record_flash(const FlashRecord& flash) {
    if (consent() != true) return;
    auto event = flash_event(utc_day(settings_.clock()), flash);
    // A failed build is only logged by queue and asks for no run; a built event whose "result" is
    // anything but "ok" asks for an early run with events.
    bool failed = event && (*event)["result"] != "ok";
    queue(std::move(event));
    if (failed) schedule_.request_run_after(settings_.failed_flash_delay, true);
}

void StatsState::record_app_update(const std::string& from_version, const std::string& to_version,
                                   const std::string& result) {
    if (consent() != true) return;
    queue(app_update_event(utc_day(settings_.clock()), from_version, to_version, result));
}

void StatsState::queue(core::Expected<Json> event) {
    if (!event) {
        core::log::warn(kModule, "{}", event.error());
        return;
    }
    // Answering false leaves the record unsaved.
    change_record([&](StatsRecord& record) {
        // Consent may have been turned off since it was checked; nothing is kept then.
        if (record.consent != true) return false;
        queue_event(record.queue, std::move(event.value()), today());
        return true;
    });
}

void StatsState::request_run(bool send_events) {
    schedule_.request_run(send_events);
}

std::optional<StatsRecord> StatsState::record() {
    auto record = record_.lock();
    if (!record) return std::nullopt;
    return **record;
}

// True also when change answered false; false only when the lock fails.
bool StatsState::change_record(const std::function<bool(StatsRecord&)>& change) {
    auto record = record_.lock();
    if (!record) return false;
    if (change(**record)) save(**record);
    return true;
}

std::chrono::sys_days StatsState::today() const {
    return std::chrono::floor<std::chrono::days>(settings_.clock());
}

void StatsState::save(const StatsRecord& record) {
    // A failed write is only logged; the change stays in memory and goes to the file with the next
    // successful save.
    if (auto written = write_stats_record(settings_.file, record); !written)
        core::log::warn(kModule, "Couldn't store the usage statistics state: {}", written.error());
}

std::unique_ptr<StatsState> start_usage_statistics(ServerState& server) {
    // Without a server address there are no statistics; every caller takes a null StatsState as
    // "none".
    if (!server.address()) return nullptr;
    StatsSettings settings;
    settings.file = core::data_dir() / kStatsFileName;
    settings.running_version = std::string(core::kVersion);
    // The server is captured by reference, so it has to outlive the returned state.
    settings.server_address = [&server] { return server.address(); };
    settings.os_release = kOsReleasePath;
    auto stats = std::make_unique<StatsState>(std::move(settings));
    // Loading comes before the loop starts, so the first run sees the record from the file.
    stats->load();
    stats->start_reporting();
    return stats;
}

}  // namespace vkt::services
