// The application update against a real HTTPS server on loopback: the maker's channel files, rollout file,
// signed firmware list and packages signed with the development minisign key; the whole core on the simulated
// pedal; and a recorder of the "app-update://state" events it sends.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app_update/app_update_state.h"
#include "app_update/minisign_signer.h"
#include "core/events.h"
#include "core/outbound.h"
#include "firmware/catalogue_test_support.h"
#include "services/stats/stats_state.h"
#include "support/app_fixture.h"
#include "support/https_test_server.h"

namespace vkt::testing {

// Keeps every "app-update://state" payload, in the order sent.
class EventRecorder : public core::Outbound {
  public:
    void channel_message(std::int64_t, std::uint64_t, const Json&) override {}
    void event(const std::string& name, const Json& payload) override {
        std::lock_guard lock(mutex_);
        if (name == core::kAppUpdateStateEvent) views_.push_back(payload);
        changed_.notify_all();
    }

    std::vector<Json> views() const {
        std::lock_guard lock(mutex_);
        return views_;
    }
    // The status states sent, in order.
    std::vector<std::string> states() const {
        std::vector<std::string> states;
        for (const auto& view : views()) states.push_back(view["status"]["state"].get<std::string>());
        return states;
    }
    // Waits until a view with this state has been sent; that view, or null after 20 s.
    Json wait_for(const std::string& state) {
        std::unique_lock lock(mutex_);
        Json found;
        changed_.wait_for(lock, std::chrono::seconds(20), [&] {
            for (const auto& view : views_)
                if (view["status"]["state"] == state) {
                    found = view;
                    return true;
                }
            return false;
        });
        return found;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Json> views_;
};

inline std::string test_package(std::size_t size, char seed = 'a') {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + (i * 7919) % 251);
    return bytes;
}

class AppUpdateTest : public ::testing::Test {
  protected:
    // One channel file's JSON: `version` with one package of `platform_key` at `package_path`.
    Json channel_file(const std::string& version, const std::string& platform_key,
                      const std::string& package_path, const std::string& signature) const {
        return Json{
            {"version", version},
            {"notes", "What's new in " + version},
            {"platforms", {{platform_key, {{"signature", signature}, {"url", server.url(package_path)}}}}}};
    }

    // Serves the document `make` builds when asked (so that it may name the server's own port).
    void serve_json(const std::string& path, std::function<Json()> make) {
        server.routes().Get(path,
                            [make = std::move(make)](const httplib::Request&, httplib::Response& response) {
                                response.set_content(make().dump(), "application/json");
                            });
    }

    // Serves a firmware list signed with the development key, with these app entries.
    void serve_catalogue(Json apps = Json::array()) {
        Json payload{{"schema", 1}, {"firmware", Json::array()}, {"apps", std::move(apps)}};
        server.serve("/firmware/catalogue.json", CatalogueSigner::development().envelope(payload.dump()),
                     "application/json");
    }

    // Serves the stable channel with `version` of `package` (signed for `signed_version`, the bytes served
    // being `served` when given).
    void serve_stable(const std::string& version, const std::string& platform_key,
                      const std::string& file_name, const std::string& package,
                      std::optional<std::string> served = std::nullopt) {
        auto signature =
            signer.sign(package, "timestamp:1700000000\tfile:" + file_name + "\tversion:" + version);
        serve_json("/app/latest.json",
                   [=, this] { return channel_file(version, platform_key, "/app/" + file_name, signature); });
        server.serve("/app/" + file_name, served.value_or(package));
    }

    // Starts the server and the core against it; `adjust` changes the update's surroundings first.
    void start(std::function<void(app_update::Environment&)> adjust = {}) {
        server.start();
        app = std::make_unique<AppFixture>();
        state().server.fill(server.base_url());
        auto& environment = state().app_update.environment();
        environment.kind = [] { return std::optional(app_update::PackageKind::Deb); };
        environment.public_key = signer.public_key_setting();
        if (adjust) adjust(environment);
        state().events.add_listener(events);
    }

    // Usage statistics with the user's consent and no server to send to, so that recorded events stay queued.
    void enable_statistics() {
        services::StatsSettings settings;
        settings.file = statistics_folder.path() / "usage-statistics.json";
        settings.running_version = "1.2.3";
        settings.server_address = [] { return std::optional<std::string>(); };
        state().stats = std::make_unique<services::StatsState>(settings);
        ASSERT_TRUE(state().stats->set_consent(true).has_value());
    }
    // The application update results queued, as "from to result".
    std::vector<std::string> recorded_results() {
        std::vector<std::string> results;
        auto record = state().stats->record();
        for (const auto& event : record->queue)
            if (event["kind"] == "appUpdate")
                results.push_back(event["fromVersion"].get<std::string>() + " " +
                                  event["toVersion"].get<std::string>() + " " +
                                  event["result"].get<std::string>());
        return results;
    }

    core::AppState& state() { return app->app().state(); }
    std::string status_state() { return app->call("app_update_state").value()["status"]["state"]; }

    TempDir statistics_folder;
    FreshUserFolders folders;  // before the core, which reads the folders when it is made
    MinisignSigner signer = MinisignSigner::development();
    HttpsTestServer server;
    std::shared_ptr<EventRecorder> events = std::make_shared<EventRecorder>();
    std::unique_ptr<AppFixture> app;
};

}  // namespace vkt::testing
