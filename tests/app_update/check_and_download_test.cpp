// The check and the download against a loopback maker server: what is fetched, what is offered, and the
// status changes with their events, in order.
#include <algorithm>
#include <atomic>

#include "app_update/app_update_files.h"
#include "app_update/app_update_test_support.h"
#include "core/paths.h"

namespace vkt::testing {
namespace {

constexpr const char* kDeb = "linux-x86_64-deb";
const std::string kDebName = "vkt-configurator_1.3.0_amd64.deb";

// The whole path in one run: the check answers at once with the offer, and the automatic download
// then runs on until the ready event, which the test waits for.
TEST_F(AppUpdateTest, ChecksDownloadsAndVerifiesWithEventsInOrder) {
    // At 300000 bytes one percent is 3000 bytes, enough for the progress to come in many steps.
    auto package = test_package(300000);
    serve_stable("1.3.0", kDeb, kDebName, package);
    serve_catalogue();
    start();

    auto view = app->call("app_update_check_now");
    ASSERT_TRUE(view.ok());
    EXPECT_EQ(view.value()["kind"], "deb");
    EXPECT_EQ(view.value()["autoDownload"], true);
    // wait_for gives a null Json when the state never comes, so the test stops here instead of
    // reading events that were never sent.
    ASSERT_FALSE(events->wait_for("ready").is_null());

    auto states = events->states();
    // At least checking, available, one downloading and ready.
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(states[0], "checking");
    EXPECT_EQ(states[1], "available");
    EXPECT_EQ(states.back(), "ready");
    // Progress: about one event per percent, never going back, the last one at the whole size.
    std::vector<std::uint64_t> done;
    // Each sent view holds the whole status, so the downloading ones are picked out by their
    // state.
    for (const auto& sent : events->views())
        if (sent["status"]["state"] == "downloading") {
            done.push_back(sent["status"]["done"].get<std::uint64_t>());
            // Only the events after the first must carry the package size as total; the first, at
            // 0 bytes, is not held to it.
            if (done.size() > 1) {
                EXPECT_EQ(sent["status"]["total"], package.size());
            }
        }
    ASSERT_GE(done.size(), 2u);
    EXPECT_EQ(done.front(), 0u);
    EXPECT_EQ(done.back(), package.size());
    // is_sorted allows equal neighbours, so two events with the same count pass; only a count
    // going down fails.
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    // One event per percent of 300000 bytes, plus the one at 0, keeps the count near 101; a
    // download that reported every chunk it received would go far past 102.
    EXPECT_LE(done.size(), 102u);

    // Since the ready event was awaited and is the last state, the last view is that ready status.
    auto ready = events->views().back();
    EXPECT_EQ(ready["status"]["offer"]["version"], "1.3.0");
    EXPECT_EQ(ready["status"]["offer"]["channel"], "stable");
    EXPECT_EQ(ready["status"]["offer"]["file"], kDebName);
    EXPECT_EQ(ready["status"]["offer"]["installable"], true);
    // The verified package is kept in the app state with its version, and restart uses it.
    EXPECT_EQ(state().app_update.package_version(), "1.3.0");

    // Beta releases are off: the beta channel is never asked.
    EXPECT_EQ(server.requests_to("/app/latest.json"), 2u);  // the check and the download's own look
    EXPECT_EQ(server.requests_to("/app/staged/latest.json"), 1u);
    EXPECT_EQ(server.requests_to("/app/beta/latest.json"), 0u);
}

// The signature is made over the true bytes, while the server sends the tampered ones.
TEST_F(AppUpdateTest, ATamperedPackageIsRefused) {
    auto package = test_package(5000);
    auto tampered = package;
    // XOR with 0x20 flips a single bit of byte 4321 of the 5000, so the size stays the same and
    // only the signature check can catch it.
    tampered[4321] ^= 0x20;
    serve_stable("1.3.0", kDeb, kDebName, package, tampered);
    serve_catalogue();
    start();
    // Without this, recorded_results stays empty, since the outcome is only recorded when
    // statistics are on.
    enable_statistics();

    app->call("app_update_check_now");
    auto refused = events->wait_for("refused");
    ASSERT_FALSE(refused.is_null());
    // A refused status holds only the state and the version, with no offer to install.
    EXPECT_EQ(refused["status"], (Json{{"state", "refused"}, {"version", "1.3.0"}}));
    EXPECT_EQ(state().app_update.package_version(), std::nullopt);
    EXPECT_EQ(app->call("app_update_restart").error_text(), "No update is ready");
    // Each result reads as the running version, the offered version and the outcome.
    EXPECT_EQ(recorded_results(), std::vector<std::string>{"1.2.3 1.3.0 signatureRefused"});
}

TEST_F(AppUpdateTest, AFailedDownloadCanBeTriedAgain) {
    // The flag sits in a shared_ptr because the server's handler runs on the server's thread and
    // holds its own copy of it.
    auto package_there = std::make_shared<std::atomic<bool>>(false);
    auto package = test_package(5000);
    auto signature = signer.sign(package, "version:1.3.0");
    serve_json("/app/latest.json",
               [=, this] { return channel_file("1.3.0", kDeb, "/app/" + kDebName, signature); });
    // Until the flag is set, the package answers 404 while the update file still offers it.
    server.routes().Get("/app/" + kDebName, [=](const httplib::Request&, httplib::Response& response) {
        if (*package_there)
            response.set_content(package, "application/octet-stream");
        else
            response.status = 404;
    });
    serve_catalogue();
    start();
    enable_statistics();

    app->call("app_update_check_now");
    auto failed = events->wait_for("failed");
    ASSERT_FALSE(failed.is_null());
    // The reason joins the URL of the package with the HTTP status line it got.
    EXPECT_EQ(failed["status"]["why"], server.url("/app/" + kDebName) + " answered 404 Not Found");
    // A failed download keeps its offer, which lets app_update_download start again without a new
    // check.
    EXPECT_EQ(failed["status"]["offer"]["version"], "1.3.0");
    EXPECT_EQ(recorded_results(), std::vector<std::string>{"1.2.3 1.3.0 downloadFailed"});

    *package_there = true;
    EXPECT_TRUE(app->call("app_update_download").ok());
    EXPECT_FALSE(events->wait_for("ready").is_null());
}

TEST_F(AppUpdateTest, APackageSignedForAnOlderVersionIsRefused) {
    auto package = test_package(5000);
    // The signature is valid for these bytes, but its trusted comment names 1.2.9 while the update
    // file offers 1.3.0.
    auto signature = signer.sign(package, "timestamp:1\tfile:old.deb\tversion:1.2.9");
    serve_json("/app/latest.json",
               [=, this] { return channel_file("1.3.0", kDeb, "/app/" + kDebName, signature); });
    server.serve("/app/" + kDebName, package);
    serve_catalogue();
    start();

    app->call("app_update_check_now");
    EXPECT_FALSE(events->wait_for("refused").is_null());
}

// With no firmware list, nothing can say the release is a security one, so it is offered with
// security false and not downloaded on its own.
TEST_F(AppUpdateTest, WithoutTheFirmwareListTheOfferIsMadeButNotDownloaded) {
    serve_stable("1.3.0", kDeb, kDebName, test_package(5000));
    start();  // no firmware list on the server

    auto view = app->call("app_update_check_now").value();
    EXPECT_EQ(view["status"]["state"], "available");
    EXPECT_EQ(view["status"]["offer"]["security"], false);
    // A download started by mistake has 300 ms to ask for the package; the request count of zero
    // then shows that none was started.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(server.requests_to("/app/" + kDebName), 0u);
    EXPECT_EQ(status_state(), "available");

    // The user may still ask for it.
    EXPECT_TRUE(app->call("app_update_download").ok());
    EXPECT_FALSE(events->wait_for("ready").is_null());
}

TEST_F(AppUpdateTest, ReadyStaysThroughACheckOfTheSameVersionAndAFailedOne) {
    // A 503 from the update file makes the later check fail, with the package still served.
    auto server_broken = std::make_shared<std::atomic<bool>>(false);
    auto package = test_package(5000);
    auto signature = signer.sign(package, "version:1.3.0");
    server.routes().Get("/app/latest.json", [=, this](const httplib::Request&, httplib::Response& response) {
        if (*server_broken)
            response.status = 503;
        else
            response.set_content(channel_file("1.3.0", kDeb, "/app/" + kDebName, signature).dump(),
                                 "application/json");
    });
    server.serve("/app/" + kDebName, package);
    serve_catalogue();
    start();

    app->call("app_update_check_now");
    ASSERT_FALSE(events->wait_for("ready").is_null());
    // Number of views sent so far, used to show that the later checks send no events.
    auto sent = events->views().size();

    // A check that finds the version that is already ready leaves the state at ready.
    EXPECT_EQ(app->call("app_update_check_now").value()["status"]["state"], "ready");
    *server_broken = true;
    // A check that fails while a package is ready neither drops it nor reports checkFailed.
    EXPECT_EQ(app->call("app_update_check_now").value()["status"]["state"], "ready");
    EXPECT_EQ(events->views().size(), sent);
    EXPECT_EQ(state().app_update.package_version(), "1.3.0");
}

TEST_F(AppUpdateTest, AFailedCheckJoinsTheChannelsMessages) {
    // The stable file's version has only two parts; the staged file lists no platforms.
    server.serve("/app/latest.json", R"({"version": "1.3", "platforms": {}})");
    server.serve("/app/staged/latest.json", R"({"version": "1.3.0", "platforms": {}})");
    start();

    auto view = app->call("app_update_check_now").value();
    EXPECT_EQ(view["status"]["state"], "checkFailed");
    // Each channel's reason is kept, joined with "; " in the order stable, then staged.
    EXPECT_EQ(view["status"]["why"],
              "the update file has version \"1.3\"; the update file names no installer");
    // A failed check sends only these two events.
    EXPECT_EQ(events->states(), (std::vector<std::string>{"checking", "checkFailed"}));
}

TEST_F(AppUpdateTest, ACheckNeedsAKeyAPackageKindAndAServer) {
    struct Case {
        const char* name;
        std::function<void(app_update::Environment&)> adjust;
        bool server;
        std::string why;
    };
    // Each case is checked on its own fixture, so the settings of one case never reach the next.
    const Case cases[] = {
        {"placeholder key", [](auto& e) { e.public_key = " VKT_UPDATER_PUBKEY_NOT_SET "; }, true,
         "this build has no updater key"},
        {"no kind", [](auto& e) { e.kind = [] { return std::optional<app_update::PackageKind>(); }; }, true,
         "this platform or package doesn't update itself"},
        {"no server", {}, false, "this build has no VKT server"},
    };
    for (const auto& c : cases) {
        // Declared before the fixture, so it is destroyed after it, since locals are destroyed in
        // reverse order.
        FreshUserFolders own_folders;
        AppFixture fixture;
        if (c.server)
            fixture.app().state().server.fill(server.base_url());
        else
            fixture.app().state().server.fill("");
        auto& environment = fixture.app().state().app_update.environment();
        // Set to Deb first, so that in the first and third cases only the key or the server is
        // missing; the second case then takes the kind away.
        environment.kind = [] { return std::optional(app_update::PackageKind::Deb); };
        if (c.adjust) c.adjust(environment);
        auto view = fixture.call("app_update_check_now").value();
        // The failed status holds only the state and the reason.
        EXPECT_EQ(view["status"], (Json{{"state", "checkFailed"}, {"why", c.why}})) << c.name;
    }
}

TEST_F(AppUpdateTest, CancelStopsTheDownloadAndOffersTheVersionAgain) {
    // Shared with the server's handlers: the cancelled download's thread may still be talking to the server
    // when this test's body has ended.
    auto bytes = std::make_shared<const std::string>(test_package(2'000'000));
    auto signature = signer.sign(*bytes, "version:1.3.0");
    serve_json("/app/latest.json",
               [=, this] { return channel_file("1.3.0", kDeb, "/app/" + kDebName, signature); });
    // A slow server: 16 KiB every 20 ms.
    server.routes().Get("/app/" + kDebName, [bytes](const httplib::Request&, httplib::Response& response) {
        // httplib calls the provider again and again with the next offset; each call writes at
        // most 16 KiB after a 20 ms wait.
        response.set_content_provider(
            bytes->size(), "application/octet-stream",
            [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return sink.write(bytes->data() + offset, std::min<std::size_t>(length, 16384));
            });
    });
    serve_catalogue();
    start();
    enable_statistics();

    app->call("app_update_check_now");
    // Waiting for the first downloading event makes sure the cancel happens during a download.
    ASSERT_FALSE(events->wait_for("downloading").is_null());
    EXPECT_TRUE(app->call("app_update_cancel").ok());
    auto view = app->call("app_update_state").value();
    // Cancel goes back to the same offer instead of up to date.
    EXPECT_EQ(view["status"]["state"], "available");
    EXPECT_EQ(view["status"]["offer"]["version"], "1.3.0");
    auto states = events->states();
    EXPECT_EQ(states.back(), "available");
    // Nothing more arrives from the stopped download.
    auto sent = events->views().size();
    // One percent is 20000 bytes, about 24 ms at this rate, so a download still running would send
    // about a dozen progress events in these 300 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(events->views().size(), sent);
    EXPECT_EQ(state().app_update.package_version(), std::nullopt);
    EXPECT_EQ(recorded_results(), std::vector<std::string>{"1.2.3 1.3.0 cancelled"});

    // Cancel outside a download does nothing.
    EXPECT_TRUE(app->call("app_update_cancel").ok());
    // The second cancel succeeds but sends no event.
    EXPECT_EQ(events->views().size(), sent);
}

TEST_F(AppUpdateTest, DownloadIsRefusedWithoutAnOffer) {
    start();
    // With no check done there is no offer, and the download is refused with this text.
    EXPECT_EQ(app->call("app_update_download").error_text(), "No update to download");
}

TEST_F(AppUpdateTest, SkippingTheOfferedVersionEndsTheOfferUnlessItIsASecurityRelease) {
    serve_stable("1.3.0", kDeb, kDebName, test_package(5000));
    start();
    // With automatic download off, the state stays at available and the skip acts on an offer.
    ASSERT_TRUE(app->call("app_update_set_auto_download", {{"on", false}}).ok());
    EXPECT_EQ(app->call("app_update_check_now").value()["status"]["state"], "available");

    // Two parts are not a version, so the skip is refused.
    EXPECT_EQ(app->call("app_update_skip", {{"version", "1.3"}}).error_text(), "Not a version");
    auto view = app->call("app_update_skip", {{"version", "1.3.0"}}).value();
    EXPECT_EQ(view["skipped"], "1.3.0");
    // Skipping the offered version ends the offer at once.
    EXPECT_EQ(view["status"]["state"], "upToDate");
    // The skip holds for later checks too.
    EXPECT_EQ(app->call("app_update_check_now").value()["status"]["state"], "upToDate");

    // A null version clears the skip, and the next check offers 1.3.0 again.
    auto cleared = app->call("app_update_skip", {{"version", nullptr}}).value();
    EXPECT_TRUE(cleared["skipped"].is_null());
    EXPECT_EQ(app->call("app_update_check_now").value()["status"]["state"], "available");
}

TEST_F(AppUpdateTest, ASecurityReleaseIsOfferedThoughSkippedAndSkipLeavesIt) {
    serve_stable("1.3.0", kDeb, kDebName, test_package(5000));
    // The firmware list marks 1.3.0 as a security release.
    serve_catalogue(Json::array({{{"version", "1.3.0"}, {"security", true}}}));
    start();
    ASSERT_TRUE(app->call("app_update_set_auto_download", {{"on", false}}).ok());
    ASSERT_TRUE(app->call("app_update_skip", {{"version", "1.3.0"}}).ok());

    auto view = app->call("app_update_check_now").value();
    EXPECT_EQ(view["status"]["state"], "available");
    EXPECT_EQ(view["status"]["offer"]["security"], true);
    // Skipping is accepted, but a security release stays on offer.
    EXPECT_EQ(app->call("app_update_skip", {{"version", "1.3.0"}}).value()["status"]["state"], "available");
}

TEST_F(AppUpdateTest, AReleaseWithoutAPackageOfThisKindIsInstalledByHand) {
    // The release lists only an rpm, so a deb install finds no package of its kind.
    serve_stable("1.3.0", "linux-x86_64-rpm", "vkt-configurator-1.3.0.x86_64.rpm", test_package(5000));
    serve_catalogue();
    start();
    auto status = app->call("app_update_check_now").value()["status"];
    EXPECT_EQ(status["state"], "manual");
    EXPECT_EQ(status["why"], "this release has no package of this kind");
    // A manual status here gives no command to run.
    EXPECT_TRUE(status["command"].is_null());
    EXPECT_EQ(status["offer"]["installable"], false);
}

TEST_F(AppUpdateTest, StagedAndBetaChannelsFollowTheRolloutAndTheBetaChoice) {
    auto package = test_package(5000);
    auto offer_on = [&](const std::string& path, const std::string& version) {
        // A trusted comment with no version field binds no version, so one signature fits all
        // three offers.
        auto signature = signer.sign(package, "timestamp:1");
        serve_json(path, [=, this] {
            return channel_file(version, kDeb, "/app/vkt_" + version + ".deb", signature);
        });
    };
    offer_on("/app/latest.json", "1.3.0");
    offer_on("/app/staged/latest.json", "1.4.0");
    offer_on("/app/beta/latest.json", "1.5.0");
    // A share of 100 that isn't paused lets every computer take the staged 1.4.0.
    server.serve("/rollout.json",
                 R"({"releases": [{"kind": "app", "version": "1.4.0", "share": 100, "paused": false}]})");
    start();
    ASSERT_TRUE(app->call("app_update_set_auto_download", {{"on", false}}).ok());

    // Stable 1.3.0 loses to staged 1.4.0, and the beta file isn't asked while beta is off.
    EXPECT_EQ(app->call("app_update_check_now").value()["status"]["offer"]["version"], "1.4.0");
    ASSERT_TRUE(state().channels.set_beta(true).has_value());
    auto offer = app->call("app_update_check_now").value()["status"]["offer"];
    EXPECT_EQ(offer["version"], "1.5.0");
    EXPECT_EQ(offer["channel"], "beta");
    // One beta request shows the beta file was read only by the check made after beta was turned
    // on.
    EXPECT_EQ(server.requests_to("/app/beta/latest.json"), 1u);
}

}  // namespace
}  // namespace vkt::testing
