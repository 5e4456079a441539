// `fetch_firmware_catalogue`, `release_channels_status` and `set_beta_releases` through the command host,
// against a real HTTPS server on loopback serving a firmware list signed with the development key and a
// rollout file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "firmware/catalogue_test_support.h"
#include "firmware/rollout/release_channels_file.h"
#include "support/app_fixture.h"
#include "support/https_test_server.h"
#include "support/log_capture.h"

namespace vkt::firmware {
namespace {

// A 64-character sha256 text made of one repeated character, so each entry gets its own digest and
// the test can later look entries up by it.
std::string sha(char digit) {
    return std::string(64, digit);
}

// Builds a complete firmware entry where only version, channel, digest and security vary; the URL
// follows from the version, and the two-part minApp "1.0" shows up in the offer as "1.0.0".
Json firmware_entry(const std::string& version, const std::string& channel, char sha_digit,
                    bool security = false) {
    return Json{
        {"version", version},  {"channel", channel},       {"url", "https://vkt.test/fw/" + version + ".bin"},
        {"size", 4096},        {"sha256", sha(sha_digit)}, {"minApp", "1.0"},
        {"signingKey", "dev"}, {"security", security}};
}

// Each test gets fresh user folders, a captured log, an app, an HTTPS server on loopback and a
// signer holding the development key.
class CatalogueCommand : public ::testing::Test {
  protected:
    testing::FreshUserFolders folders;
    testing::LogCapture log;
    testing::AppFixture fixture;
    testing::HttpsTestServer server;
    testing::CatalogueSigner signer = testing::CatalogueSigner::development();

    // The address prefix the app is pointed at; the catalogue and rollout paths are added under
    // it.
    std::string base() const { return server.url("/configurator/v1"); }
    std::string catalogue_address() const { return base() + "/firmware/catalogue.json"; }

    // Registers the signed catalogue and the raw rollout text, starts the server and only then
    // fills the app's server address, so the first command finds both routes in place.
    void serve(const Json& payload, const std::string& rollout) {
        server.serve("/configurator/v1/firmware/catalogue.json", signer.envelope(payload.dump()),
                     "application/json");
        server.serve("/configurator/v1/rollout.json", rollout, "application/json");
        server.start();
        fixture.app().state().server.fill(base());
    }
};

TEST_F(CatalogueCommand, OffersWhatTheRolloutAllowsAndRemembersItForTheDownload) {
    // The expiry lies in the past, which is why outOfDate is true and a warning about the expiry
    // is logged.
    Json payload = {
        {"schema", 1},
        {"issued", "2024-05-01T10:00:00Z"},
        {"expires", "2024-06-01T00:00:00Z"},
        {"firmware",
         Json::array({firmware_entry("1.4.0", "stable", 'a'), firmware_entry("1.5.0", "staged", 'b'),
                      firmware_entry("1.5.1", "staged", 'c'), firmware_entry("1.3.9", "beta", 'd', true)})},
        {"withdrawn",
         Json::array({Json{{"version", "1.3.0"}, {"sha256", sha('e')}, {"reason", "Brake spikes"}}})},
        {"apps", Json::array({Json{{"version", "1.2.3"}, {"security", true}}})},
    };
    // The rollout releases 1.5.0 to a share of 100, not paused, tied to digest 'b'; 1.5.1, the
    // other staged entry, has no release and is held back.
    serve(payload,
          R"({"releases":[{"kind":"firmware","version":"1.5.0","share":100,"paused":false,"sha256":")" +
              sha('b') + R"("}]})");

    auto result = fixture.call("fetch_firmware_catalogue");
    ASSERT_TRUE(result.ok()) << result.error_text();
    const Json& value = result.value();
    // The member order of the command's result is pinned, not only which members it has.
    std::vector<std::string> members;
    for (const auto& [key, _] : value.items()) members.push_back(key);
    EXPECT_EQ(members,
              (std::vector<std::string>{"entries", "withdrawn", "apps", "outOfDate", "betaReleases"}));
    std::vector<std::string> offered;
    for (const auto& entry : value["entries"]) offered.push_back(entry["version"]);
    // 1.5.1 is missing, which matches the "1 entries held back by the rollout" log line.
    EXPECT_EQ(offered, (std::vector<std::string>{"1.4.0", "1.5.0", "1.3.9"}));
    EXPECT_EQ(value["entries"][0]["minApp"], "1.0.0");
    EXPECT_EQ(value["withdrawn"][0]["reason"], "Brake spikes");
    // An app entry without a withdrawal comes back with withdrawn set to null.
    EXPECT_EQ(value["apps"][0], (Json{{"version", "1.2.3"}, {"security", true}, {"withdrawn", nullptr}}));
    EXPECT_EQ(value["outOfDate"], true);
    EXPECT_EQ(value["betaReleases"], false);

    std::string logged = log.text();
    EXPECT_NE(logged.find("[WARN] Firmware catalogue from " + catalogue_address() +
                          " is past its expiry 2024-06-01T00:00:00Z"),
              std::string::npos);
    EXPECT_NE(logged.find("[INFO] Firmware catalogue: 1 entries held back by the rollout"),
              std::string::npos);
    // The summary line lists each offered entry with its channel and adds "security" for flagged
    // ones.
    EXPECT_NE(logged.find("[vkt_configurator_lib::firmware_catalogue][INFO] Firmware catalogue from " +
                          catalogue_address() + ": 1.4.0 (stable), 1.5.0 (staged), 1.3.9 (beta, security)"),
              std::string::npos);
    // Fetching the catalogue also leaves a channels file in the data folder, holding a rollout
    // number.
    EXPECT_TRUE(read_channels_file(core::data_dir()).rollout_number.has_value());

    // The download accepts offered entries only, found by sha256 in any letter case.
    auto& firmware = fixture.app().state().firmware;
    // find_offered matches the digest whatever its letter case: upper-case 'B' finds the 1.5.0
    // entry.
    EXPECT_TRUE(firmware.find_offered(sha('B')).value().has_value());
    // The held-back entry is not offered, and download_firmware refuses it with the firmware-list
    // text.
    EXPECT_FALSE(firmware.find_offered(sha('c')).value().has_value());
    EXPECT_EQ(fixture.call("download_firmware", {{"sha256", sha('c')}, {"onProgress", {{"__channel__", 1}}}})
                  .error_text(),
              "That firmware isn't in the firmware list");
}

// The first fetch is accepted and remembered; a later list signed earlier is refused by the
// anti-rollback check, and the offer from the first fetch stays in place.
TEST_F(CatalogueCommand, ARefusedListKeepsThePreviousOffer) {
    Json newer = {{"schema", 1},
                  {"issued", "2024-05-01T10:00:00Z"},
                  {"firmware", Json::array({firmware_entry("1.4.0", "stable", 'a')})}};
    Json older = {{"schema", 1},
                  {"issued", "2024-04-01T10:00:00Z"},
                  {"firmware", Json::array({firmware_entry("1.3.0", "stable", 'f')})}};
    // The first request gets the newer list, every later one the older list.
    std::vector<std::string> answers = {signer.envelope(newer.dump()), signer.envelope(older.dump())};
    // Atomic because the handler runs on the server's threads.
    std::atomic<std::size_t> requests{0};
    server.routes().Get("/configurator/v1/firmware/catalogue.json",
                        [&](const httplib::Request&, httplib::Response& response) {
                            std::size_t n = requests++;
                            // min(n, 1) sends the newer list for request 0 and the older list for
                            // every later request.
                            response.set_content(answers[std::min<std::size_t>(n, 1)], "application/json");
                        });
    // An unreadable rollout file costs only a warning; the catalogue fetch still succeeds.
    server.serve("/configurator/v1/rollout.json", "not json");
    server.start();
    fixture.app().state().server.fill(base());

    ASSERT_TRUE(fixture.call("fetch_firmware_catalogue").ok());
    EXPECT_NE(log.text().find("[WARN] Rollout: the rollout file isn't valid: "), std::string::npos);

    // The second fetch gets the older list, and the error names both issue times.
    auto refused = fixture.call("fetch_firmware_catalogue");
    EXPECT_EQ(
        refused.error_text(),
        "The firmware list is older than one this app has already seen (signed 2024-04-01T10:00:00Z, seen "
        "2024-05-01T10:00:00Z). The server may be serving an outdated copy: try again later. If it stays "
        "like this, contact VKT support.");
    auto& firmware = fixture.app().state().firmware;
    // Digest 'a' from the accepted list is still offered; digest 'f' from the refused list never
    // is.
    EXPECT_TRUE(firmware.find_offered(sha('a')).value().has_value());
    EXPECT_FALSE(firmware.find_offered(sha('f')).value().has_value());
}

TEST_F(CatalogueCommand, ReportsAMissingServerAndDownloadFailures) {
    {
        // A second app with an empty server address, kept in its own scope so it is gone before
        // the main fixture is used.
        testing::AppFixture without_server;
        without_server.app().state().server.fill("");
        EXPECT_EQ(without_server.call("fetch_firmware_catalogue").error_text(),
                  "No VKT server, so no firmware list");
    }
    // The server starts with no routes, so the catalogue request answers 404 and the error text is
    // the address followed by the status.
    server.start();
    fixture.app().state().server.fill(base());
    auto result = fixture.call("fetch_firmware_catalogue");
    EXPECT_EQ(result.error_text(), catalogue_address() + " answered 404 Not Found");
    EXPECT_NE(
        log.text().find("[WARN] Firmware catalogue: " + catalogue_address() + " answered 404 Not Found"),
        std::string::npos);
}

// set_beta_releases answers null and changes what release_channels_status reports, and the rollout
// number in the channels file is kept across the write.
TEST_F(CatalogueCommand, StoresTheBetaChoiceBesideTheRolloutNumber) {
    EXPECT_EQ(fixture.call("release_channels_status").value(), (Json{{"available", true}, {"beta", false}}));
    // The number is read before the change, so the file check afterwards shows that storing the
    // beta choice does not replace it.
    unsigned number = fixture.app().state().channels.rollout_number();
    EXPECT_EQ(fixture.call("set_beta_releases", {{"on", true}}).value(), nullptr);
    EXPECT_EQ(fixture.call("release_channels_status").value(), (Json{{"available", true}, {"beta", true}}));
    EXPECT_EQ(read_channels_file(core::data_dir()).rollout_number, number);
    EXPECT_EQ(fixture.call("set_beta_releases", {{"on", false}}).value(), nullptr);
    EXPECT_EQ(fixture.call("release_channels_status").value()["beta"], false);
}

}  // namespace
}  // namespace vkt::firmware
