// The staged rollout: the offer rule, the rollout file's validation (first problem ends it, the last valid
// file is kept for later), this computer's rollout number, and the beta choice in release-channels.json.
#include "firmware/rollout/release_channels.h"
#include "core/expected.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/rollout/release_channels_file.h"
#include "firmware/rollout/rollout_file.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace vkt::firmware {
namespace {

// Two different 64-digit lower-case digests: entries use kSha, and kOtherSha is a release that
// does not match them.
const std::string kSha = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kOtherSha = "fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210";

// Every entry has version 1.4.0, so a case varies only its channel, its security flag and its
// digest.
CatalogueEntry entry(std::string channel, bool security = false, std::string sha256 = kSha) {
    CatalogueEntry e;
    e.version = "1.4.0";
    e.channel = std::move(channel);
    e.sha256 = std::move(sha256);
    e.security = security;
    return e;
}

// A firmware release for the same version 1.4.0 as entry(), so a match depends only on the digest,
// share and pause.
RolloutRelease firmware_release(std::uint64_t share, bool paused = false, std::string sha256 = kSha) {
    return RolloutRelease{"firmware", "1.4.0", share, paused, std::move(sha256)};
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Joins the release texts with commas into one rollout document; an empty list gives
// {"releases":[]}.
std::string rollout_body(const std::vector<std::string>& releases) {
    std::string body = R"({"releases":[)";
    for (std::size_t i = 0; i < releases.size(); ++i) body += (i ? "," : "") + releases[i];
    return body + "]}";
}

// One firmware release in the rollout file's JSON form, always unpaused.
std::string firmware_json(const std::string& version, int share, const std::string& sha256 = kSha) {
    return R"({"kind":"firmware","version":")" + version + R"(","share":)" + std::to_string(share) +
           R"(,"paused":false,"sha256":")" + sha256 + R"("})";
}

TEST(OfferRule, DecidesByChannelRolloutShareAndPause) {
    struct Case {
        std::string name;
        CatalogueEntry entry;
        std::vector<RolloutRelease> releases;
        unsigned number;
        bool offered;
    };
    // A staged entry is offered only when a firmware release with its digest is not paused and the
    // number is below the share. So 37 is offered at share 38 but not at share 37, and 0 is not
    // offered at share 0. Stable and beta entries need no rollout, but a paused matching release
    // stops them; a release with another digest does not. Security entries are offered even when
    // paused or without a rollout.
    const std::vector<Case> cases = {
        {"staged, share 38, number 37", entry("staged"), {firmware_release(38)}, 37, true},
        {"staged, share 37, number 37", entry("staged"), {firmware_release(37)}, 37, false},
        {"staged, share 100, number 99", entry("staged"), {firmware_release(100)}, 99, true},
        {"staged, share 100, number 0", entry("staged"), {firmware_release(100)}, 0, true},
        {"staged, share 0, number 0", entry("staged"), {firmware_release(0)}, 0, false},
        {"staged, no rollout", entry("staged"), {}, 0, false},
        {"staged, other sha256", entry("staged"), {firmware_release(100, false, kOtherSha)}, 0, false},
        {"staged, only an app release",
         entry("staged"),
         {RolloutRelease{"app", "1.4.0", 100, false, {}}},
         0,
         false},
        {"staged, paused", entry("staged"), {firmware_release(100, true)}, 0, false},
        {"stable, no rollout", entry("stable"), {}, 99, true},
        {"beta, no rollout", entry("beta"), {}, 99, true},
        {"stable, paused", entry("stable"), {firmware_release(100, true)}, 0, false},
        {"stable, other sha256 paused", entry("stable"), {firmware_release(0, true, kOtherSha)}, 0, true},
        {"security, paused", entry("stable", true), {firmware_release(100, true)}, 0, true},
        {"security staged, no rollout", entry("staged", true), {}, 99, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(firmware_offered(c.entry, c.releases, c.number), c.offered) << c.name;
}

TEST(RolloutFile, EndsValidationAtTheFirstProblem) {
    // One release more than the 50 the file may list.
    std::vector<std::string> fifty_one(51, firmware_json("1.0.0", 10));
    struct Case {
        std::string body;
        std::string problem;  // empty: valid
    };
    const std::vector<Case> cases = {
        {rollout_body({}), ""},
        {rollout_body(std::vector<std::string>(50, firmware_json("1.0.0", 10))), ""},
        {rollout_body(fifty_one), "the rollout file lists more than 50 releases"},
        {"[]", "the rollout file isn't valid: invalid type: an array, expected an object"},
        {"{", "the rollout file isn't valid: "},
        {R"({"releases":[{"kind":"firmware","version":"1.0.0","sha256":")" + kSha + R"("}]})",
         "the rollout file isn't valid: missing field `paused`"},
        {R"({"releases":[],"releases":[]})", "the rollout file isn't valid: repeated member `releases`"},
        {rollout_body({firmware_json("1.0", 10)}), "the rollout file has version \"1.0\""},
        {rollout_body({firmware_json("1.0.0", 101)}), "the rollout file has share 101"},
        {rollout_body({R"({"kind":"tool","version":"1.0.0","paused":false})"}),
         "the rollout file has kind \"tool\""},
        {rollout_body({R"({"kind":"firmware","version":"1.0.0","paused":false})"}),
         "the rollout file has no valid SHA-256 for firmware 1.0.0"},
        {rollout_body({firmware_json("1.0.0", 10, kSha.substr(2))}),
         "the rollout file has no valid SHA-256 for firmware 1.0.0"},
        // The first release's problem is reported, not the second's; and an app release needs no SHA-256.
        {rollout_body({R"({"kind":"app","version":"2.0.0","paused":true})", firmware_json("x", 200),
                       firmware_json("1.0.0", 101)}),
         "the rollout file has version \"x\""},
        {std::string(kMaxRolloutBytes + 1, ' '), "the rollout file is too large"},
    };
    for (const auto& c : cases) {
        auto releases = read_rollout_file(c.body);
        if (c.problem.empty()) {
            EXPECT_TRUE(releases.has_value()) << releases.error();
            continue;
        }
        ASSERT_FALSE(releases.has_value()) << c.problem;
        // A prefix comparison lets messages carry parser details after the fixed text.
        EXPECT_EQ(releases.error().substr(0, c.problem.size()), c.problem);
    }
}

TEST(RolloutFile, KeepsFirmwareDigestsInLowerCaseAndDropsThemForApps) {
    // The same digits as kSha, but in upper case.
    std::string upper = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
    auto releases = read_rollout_file(rollout_body(
        {firmware_json("1.4.0", 40, upper),
         R"({"kind":"app","version":"1.2.0","share":5,"paused":false,"sha256":"not checked for apps"})"}));
    ASSERT_TRUE(releases.has_value()) << releases.error();
    ASSERT_EQ(releases->size(), 2u);
    EXPECT_EQ((*releases)[0].sha256, kSha);
    // The app release's digest is dropped, even though it isn't a hex digest at all.
    EXPECT_EQ((*releases)[1].sha256, std::nullopt);
    // The digest was lower-cased, so it matches the entry; number 39 is below share 40, so the
    // entry is offered.
    EXPECT_TRUE(firmware_offered(entry("staged"), *releases, 39));
}

class ChannelsFileTest : public ::testing::Test {
  protected:
    testing::TempDir folder;
    testing::LogCapture log;
    // State backed by a temporary folder that holds the channels file.
    ChannelsState channels{folder.path()};

    std::filesystem::path file() const { return folder.path() / kChannelsFileName; }
};

TEST_F(ChannelsFileTest, KeepsTheLastValidRolloutForWhenTheServerSendsNone) {
    using Download = core::Expected<std::string>;
    // Nothing valid yet: no staged releases at all.
    EXPECT_TRUE(
        channels.load_rollout(std::unexpected("Could not reach https://vkt.test/rollout.json: timeout"))
            .empty());
    // A failed download with nothing valid stored is logged and gives no staged releases.
    EXPECT_NE(
        log.text().find(
            "[WARN] Rollout: Could not reach https://vkt.test/rollout.json: timeout; no staged releases"),
        std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(file()));

    // The beta choice is stored before the first valid rollout, and it must survive the rollout
    // being written.
    ASSERT_TRUE(channels.set_beta(true).has_value());
    const std::string valid = rollout_body({firmware_json("1.4.0", 40)});
    auto releases = channels.load_rollout(Download(valid));
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0], firmware_release(40));
    // The stored file holds the beta choice, a null rollout number because none was drawn yet, and
    // the last valid rollout.
    EXPECT_EQ(
        read_text(file()),
        R"({"beta":true,"rolloutNumber":null,"lastRollout":{"releases":[{"kind":"firmware","version":"1.4.0",)"
        R"("share":40,"paused":false,"sha256":")" +
            kSha + R"("}]}})");

    // The same file again is not written again (the file is rewritten here in another layout to tell).
    std::string relaid =
        R"({ "beta": true, "lastRollout": )" + rollout_body({firmware_json("1.4.0", 40)}) + " }";
    // The file is rewritten in a different layout; if loading the same rollout wrote the file,
    // this text would change.
    std::ofstream(file()) << relaid;
    EXPECT_EQ(channels.load_rollout(Download(valid)).size(), 1u);
    EXPECT_EQ(read_text(file()), relaid);

    // A refused or missing file leaves the last valid one in use and in place.
    std::vector<std::string> fifty_one(51, firmware_json("1.0.0", 10));
    // A refused file and a failed download both return the releases saved earlier, and each is
    // logged.
    EXPECT_EQ(channels.load_rollout(Download(rollout_body(fifty_one))), releases);
    EXPECT_EQ(channels.load_rollout(std::unexpected("https://vkt.test/rollout.json answered 404 Not Found")),
              releases);
    EXPECT_EQ(read_text(file()), relaid);
    std::string logged = log.text();
    EXPECT_NE(
        logged.find("[WARN] Rollout: the rollout file lists more than 50 releases; using the last valid one"),
        std::string::npos);
    EXPECT_NE(
        logged.find(
            "[WARN] Rollout: https://vkt.test/rollout.json answered 404 Not Found; using the last valid one"),
        std::string::npos);

    // A new valid file replaces it, and the beta choice survives.
    auto newer = channels.load_rollout(Download(rollout_body({firmware_json("1.5.0", 10)})));
    ASSERT_EQ(newer.size(), 1u);
    EXPECT_EQ(newer[0].version, "1.5.0");
    EXPECT_TRUE(channels.beta());
}

TEST_F(ChannelsFileTest, DrawsTheRolloutNumberOnceAndAgainWhenItIsGoneOrOutOfRange) {
    ASSERT_TRUE(channels.set_beta(true).has_value());
    // The first call draws a number in 0 to 99, and later calls return the same number from the
    // file.
    unsigned first = channels.rollout_number();
    EXPECT_LT(first, 100u);
    EXPECT_EQ(channels.rollout_number(), first);
    EXPECT_EQ(read_channels_file(folder.path()).rollout_number, first);
    EXPECT_TRUE(channels.beta());

    // A number set in the file by hand is used, because the file is read again.
    std::ofstream(file()) << R"({"beta":false,"rolloutNumber":37,"lastRollout":null})";
    EXPECT_EQ(channels.rollout_number(), 37u);

    // 100 is out of range, so a new number is drawn and saved, and beta true is kept.
    std::ofstream(file()) << R"({"beta":true,"rolloutNumber":100,"lastRollout":null})";
    unsigned redrawn = channels.rollout_number();
    EXPECT_LT(redrawn, 100u);
    EXPECT_EQ(read_channels_file(folder.path()).rollout_number, redrawn);
    EXPECT_TRUE(channels.beta());

    // With the file gone, a number is drawn and saved again.
    std::filesystem::remove(file());
    EXPECT_LT(channels.rollout_number(), 100u);
    EXPECT_TRUE(read_channels_file(folder.path()).rollout_number.has_value());
}

TEST_F(ChannelsFileTest, AMalformedFileReadsAsTheDefaults) {
    // A wrong type, a negative number, releases that aren't an array, and an array at the top
    // level each reset every field to its default, not just the bad one.
    for (const char* text :
         {"not json", R"({"beta":"yes","rolloutNumber":12})", R"({"beta":true,"rolloutNumber":-1})",
          R"({"beta":true,"lastRollout":{"releases":7}})", "[]"}) {
        std::ofstream(file()) << text;
        ChannelsFile read = read_channels_file(folder.path());
        EXPECT_FALSE(read.beta) << text;
        EXPECT_EQ(read.rollout_number, std::nullopt) << text;
        EXPECT_EQ(read.last_rollout, std::nullopt) << text;
    }
}

TEST(ChannelsWithoutDataFolder, CannotStoreTheBetaChoice) {
    // An empty path stands for no app data folder, so the choice cannot be saved and beta reads as
    // false.
    ChannelsState channels{std::filesystem::path()};
    EXPECT_EQ(channels.set_beta(true), std::unexpected("no app data folder"));
    EXPECT_FALSE(channels.beta());
}

TEST(RolloutNumber, CoversZeroTo99AboutEvenly) {
    std::array<int, 100> counts{};
    // 20000 draws over 100 values give about 200 each.
    for (int i = 0; i < 20000; ++i) {
        unsigned number = draw_rollout_number();
        ASSERT_LT(number, 100u);
        ++counts[number];
    }
    // 200 expected per number; the standard deviation is about 14.
    for (int count : counts) {
        // The bounds of 120 and 280 are 80 away from 200, about 5.7 standard deviations, so a fair
        // draw almost never trips them.
        EXPECT_GT(count, 120);
        EXPECT_LT(count, 280);
    }
}

}  // namespace
}  // namespace vkt::firmware
