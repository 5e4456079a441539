/*
 * Carries out one sender run against the statistics server. It first retries a deletion owed to
 * the server, then sends the install report when consent is on and the report is due, then sends
 * queued events. Each step reads a snapshot of the record and makes its request without holding
 * the record. It writes back through change_record only if the record still matches what was sent,
 * so changes to consent made meanwhile are kept. A failed deletion or install report ends the run
 * and leaves its data for the next run.
 */
#include "services/stats/stats_sender.h"

#include <chrono>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "core/logger.h"
#include "services/desktop/platform.h"
#include "services/net/http_client.h"
#include "services/net/server.h"
#include "services/net/service_exchange.h"
#include "services/net/url.h"
#include "services/stats/stats_state.h"

namespace vkt::services {
namespace {

constexpr std::string_view kModule = "stats";

constexpr std::string_view kDeleting = "deleting this PC's statistics";
constexpr std::string_view kInstallReport = "sending the install report";
constexpr std::string_view kUpdateResults = "sending update results";

// A client of the common identity: 10 s to connect, 15 s in all, no redirects. The answer's body is not
// used; a small limit keeps a misbehaving server from filling memory.
const ExchangeRules& stats_rules() {
    static const ExchangeRules rules{
        .overall_limit = std::chrono::seconds(15),
        .body_limit = 65536,
        .timed_out = "no answer within 15 s",
        .no_connection = "no connection to the VKT server",
        .other_failure = std::nullopt,
        .body_as_text = true,
    };
    return rules;
}

struct Reply {
    std::optional<long> status;  // nothing when no answer came
    std::string problem;         // empty when accepted

    bool accepted() const { return problem.empty(); }
};

Reply exchange(const std::string& method, const std::string& address, const std::optional<Json>& body) {
    ServiceRequest request{method, address, {}, std::nullopt};
    if (body) {
        request.headers.emplace_back("Content-Type", "application/json");
        // Invalid UTF-8 is replaced rather than thrown on, so a bad string in an event cannot
        // abort the request.
        request.body = body->dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    auto answer = service_exchange(request, stats_rules());
    if (!answer) return Reply{std::nullopt, answer.error()};
    // Only 204 counts as accepted; any other status, 200 included, becomes a problem text.
    if (answer->status == 204) return Reply{answer->status, {}};
    return Reply{answer->status, fmt::format("the server answered {}", http::status_text(answer->status))};
}

void warn(std::string_view operation, const std::string& problem) {
    core::log::warn(kModule, "Usage statistics: {}: {}", operation, problem);
}

std::int64_t seconds_since_epoch(std::chrono::system_clock::time_point when) {
    return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
}

bool install_report_due(const StatsRecord& record, std::int64_t now) {
    // A report is due when consent is on, an id exists, and either no report was ever accepted or
    // kInstallReportInterval seconds have passed since the last one.
    return record.consent == true && record.install_id &&
           (!record.last_report || now - *record.last_report >= kInstallReportInterval);
}

// False when the run ends here.
bool delete_pending(StatsState& stats, const std::string& base) {
    auto record = stats.record();
    // When nothing is owed, the run goes on.
    if (!record || !record->pending_delete) return true;
    std::string id = *record->pending_delete;
    auto reply = exchange("DELETE", fmt::format("{}/stats/install/{}", base, id), std::nullopt);
    if (!reply.accepted()) {
        core::log::warn(kModule, "Usage statistics: {}: {}; trying again at the next start", kDeleting,
                        reply.problem);
        return false;
    }
    core::log::info(kModule, "Usage statistics: the server deleted this PC's data");
    stats.change_record([&id](StatsRecord& r) {
        // Consent may have gone on and off again meanwhile, leaving a newer id to delete.
        if (r.pending_delete != id) return false;
        r.pending_delete.reset();
        return true;
    });
    return true;
}

// Whether the report was due and accepted; nothing when the run ends here.
std::optional<bool> send_install_report(StatsState& stats, const std::string& base) {
    auto record = stats.record();
    // Without consent the run stops here, so events are never sent while consent is off.
    if (!record || record->consent != true) return std::nullopt;
    // A report that is not yet due is no failure: the run still goes on to the events when they
    // were requested.
    if (!install_report_due(*record, seconds_since_epoch(stats.settings().clock()))) return false;
    std::string id = *record->install_id;
    auto pedal = stats.pedal();
    auto body =
        install_report_json(id, stats.settings().running_version, os_version(stats.settings().os_release),
                            pedal ? std::optional<Json>(stats_pedal_json(*pedal)) : std::nullopt);
    auto reply = exchange("POST", address_with_path(base, "/stats/install"), body);
    if (!reply.accepted()) {
        warn(kInstallReport, reply.problem);
        return std::nullopt;
    }
    // The clock is read again after the request, so last_report holds the time the server accepted
    // the report.
    auto now = seconds_since_epoch(stats.settings().clock());
    stats.change_record([&id, now](StatsRecord& r) {
        // If consent was withdrawn or the id changed during the request, the record is left as it
        // is, so the report is never credited to another installation.
        if (r.consent != true || r.install_id != id) return false;
        r.last_report = now;
        return true;
    });
    return true;
}

// Removes `sent` from the front of the queue when the queue still begins with exactly those events.
bool remove_from_front(StatsRecord& record, const std::vector<Json>& sent) {
    if (record.queue.size() < sent.size() || !std::equal(sent.begin(), sent.end(), record.queue.begin()))
        return false;
    record.queue.erase(record.queue.begin(), record.queue.begin() + static_cast<std::ptrdiff_t>(sent.size()));
    return true;
}

void send_events(StatsState& stats, const std::string& base) {
    std::vector<Json> batch;
    std::string id;
    stats.change_record([&](StatsRecord& r) {
        if (r.consent != true || !r.install_id) return false;
        id = *r.install_id;
        auto before = r.queue.size();
        // Outdated events are dropped in the same change, and the record is written only when some
        // were dropped. At most 50 events go in one request.
        drop_outdated_events(r.queue, stats.today());
        auto count = std::min(r.queue.size(), kMostEventsPerReport);
        batch.assign(r.queue.begin(), r.queue.begin() + static_cast<std::ptrdiff_t>(count));
        return r.queue.size() != before;
    });
    if (batch.empty()) return;
    Json body{{"installId", id}, {"events", batch}};
    auto reply = exchange("POST", address_with_path(base, "/stats/events"), body);
    if (!reply.accepted()) {
        long status = reply.status.value_or(0);
        // A 4xx status other than 408 and 429 means the server will not take these events, so they
        // are removed as if sent. With 408, 429, a 5xx or no answer (status 0), they stay queued.
        bool refused_for_good = status >= 400 && status <= 499 && status != 408 && status != 429;
        if (!refused_for_good) {
            warn(kUpdateResults, reply.problem);
            return;
        }
        core::log::warn(kModule, "Usage statistics: {}: {}; dropping these {} events", kUpdateResults,
                        reply.problem, batch.size());
    }
    // Nothing is removed unless the queue still begins with the sent batch; events queued
    // meanwhile sit after it and stay.
    stats.change_record([&batch](StatsRecord& r) { return remove_from_front(r, batch); });
}

}  // namespace

Json install_report_json(const std::string& install_id, const std::string& app_version,
                         const std::string& os_version, const std::optional<Json>& pedal) {
    Json pedals = Json::array();
    // The report lists the one connected pedal, or an empty array when there is none.
    if (pedal) pedals.push_back(*pedal);
    return Json{{"installId", install_id}, {"appVersion", app_version}, {"os", "linux"},
                {"osVersion", os_version}, {"arch", "x86_64"},          {"pedals", pedals}};
}

void run_stats_sender(StatsState& stats, bool send_events_requested) {
    auto base = stats.settings().server_address ? stats.settings().server_address() : std::nullopt;
    // Without a server address the run does nothing.
    if (!base) return;
    if (!address_allowed(*base)) {
        core::log::warn(kModule, "Usage statistics: not sending to {} (HTTPS only)", *base);
        return;
    }
    if (!delete_pending(stats, *base)) return;
    auto report_accepted = send_install_report(stats, *base);
    if (!report_accepted) return;
    // Events go out after an accepted install report, or when a request asked for them; otherwise
    // they wait.
    if (*report_accepted || send_events_requested) send_events(stats, *base);
}

}  // namespace vkt::services
