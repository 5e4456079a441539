// The usage statistics' state object: the record of usage-statistics.json behind its lock, the current pedal
// behind a second lock, and the one sender with its schedule. Only a build with a server address has one
// (see start_usage_statistics); every operation here assumes that.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/expected.h"
#include "core/guarded.h"
#include "services/stats/stats_events.h"
#include "services/stats/stats_record.h"
#include "services/stats/stats_schedule.h"

namespace vkt::services {

class ServerState;

struct StatsSettings {
    std::filesystem::path file;  // usage-statistics.json
    std::string running_version;
    // The server's base address now, or nothing.
    std::function<std::optional<std::string>()> server_address;
    StatsClock clock = [] { return std::chrono::system_clock::now(); };
    std::filesystem::path os_release = "/etc/os-release";
    std::chrono::milliseconds first_run{std::chrono::seconds(2)};
    std::chrono::milliseconds run_interval{std::chrono::seconds(3600)};
    std::chrono::milliseconds failed_flash_delay{std::chrono::seconds(60)};
};

class StatsState {
  public:
    explicit StatsState(StatsSettings settings);
    ~StatsState();
    StatsState(const StatsState&) = delete;
    StatsState& operator=(const StatsState&) = delete;

    // Start-up: reads the file, queues an "installed" event when the version changed since the last start
    // (with consent and an id), notes the running version and saves.
    void load();
    // The reporting loop: a run 2 s from now, then every hour.
    void start_reporting();
    // Ends the loop and any waiting run; the program is shutting down.
    void stop_reporting();

    std::optional<bool> consent();
    // The installation id, only while consent is on.
    std::optional<std::string> consented_install_id();
    // Turns consent on (with a new id when there is none) or off (the id becomes a deletion owed to the
    // server, the queue is emptied), saves and asks for a run. An error only when no id can be made.
    core::Expected<void> set_consent(bool on);
    void set_pedal(std::optional<StatsPedal> pedal);
    std::optional<StatsPedal> pedal();

    // Queue an event, with consent only; a failed flash also asks for a run with events a minute later.
    void record_flash(const FlashRecord& record);
    void record_app_update(const std::string& from_version, const std::string& to_version,
                           const std::string& result);

    // A sender run as soon as the sender is free.
    void request_run(bool send_events);

    // For the sender: a copy of the record, and a change to it made under the lock; the record is saved
    // when `change` answers true. False when the lock is broken.
    std::optional<StatsRecord> record();
    bool change_record(const std::function<bool(StatsRecord&)>& change);
    const StatsSettings& settings() const { return settings_; }
    std::chrono::sys_days today() const;

  private:
    void save(const StatsRecord& record);  // with the record lock held
    void queue(core::Expected<Json> event);

    StatsSettings settings_;
    core::Guarded<StatsRecord> record_;
    core::Guarded<std::optional<StatsPedal>> pedal_;
    // Last, so that it stops before anything its runs use goes away.
    StatsSchedule schedule_;
};

// The setup step: nothing when this run has no server address; else the state loaded from the per-user data
// folder with its reporting started.
std::unique_ptr<StatsState> start_usage_statistics(ServerState& server);

}  // namespace vkt::services
