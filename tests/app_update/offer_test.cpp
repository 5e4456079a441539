// Which version is offered: channels, withdrawn and security entries of the firmware list, the rollout and
// the user's skip; and the notes of the versions in between.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_update/offer.h"

namespace vkt::app_update {
namespace {

using firmware::AppRelease;
using firmware::AppWithdrawal;
using firmware::RolloutRelease;

// One channel's update file with a single deb package; the last part of its URL becomes the
// offer's file name.
Candidate candidate(std::string channel, std::string version) {
    UpdateFile file;
    file.version = version;
    file.notes = "notes of " + version;
    file.platforms["linux-x86_64-deb"] = {"c2ln", "https://example.com/vkt_" + version + "_amd64.deb"};
    return {std::move(channel), std::move(file)};
}

// A firmware list entry marking the version as a security release, not withdrawn.
AppRelease security(std::string version) {
    return {std::move(version), true, std::nullopt};
}
// An entry withdrawing the version, with the reason "broken".
AppRelease withdrawn(std::string version) {
    return {std::move(version), false, AppWithdrawal{"broken", std::nullopt}};
}
// A rollout entry for the app; paused defaults to false.
RolloutRelease app_rollout(std::string version, std::uint64_t share, bool paused = false) {
    return {"app", std::move(version), share, paused, std::nullopt};
}

TEST(OfferTest, ChoosesByChannelsCatalogueRolloutAndSkip) {
    struct Case {
        const char* name;
        std::vector<Candidate> candidates;
        std::vector<AppRelease> apps;
        std::vector<RolloutRelease> rollout;
        unsigned rollout_number;
        bool beta;
        std::optional<std::string> skipped;
        std::optional<std::string> offered;  // version
        std::string channel;
        bool is_security;
    };
    // The running version is 1.2.3 in every case, and rollout_number is the computer's number
    // checked against each share.
    const Case cases[] = {
        {"newest stable", {candidate("stable", "1.3.0")}, {}, {}, 50, false, {}, "1.3.0", "stable", false},
        {"nothing newer", {candidate("stable", "1.2.3")}, {}, {}, 50, false, {}, std::nullopt, "", false},
        {"staged within the rollout",
         {candidate("stable", "1.3.0"), candidate("staged", "1.4.0")},
         {},
         {app_rollout("1.4.0", 38)},
         37,
         false,
         {},
         "1.4.0",
         "staged",
         false},
        {"staged outside the rollout (number equals share)",
         {candidate("stable", "1.3.0"), candidate("staged", "1.4.0")},
         {},
         {app_rollout("1.4.0", 37)},
         37,
         false,
         {},
         "1.3.0",
         "stable",
         false},
        {"staged paused",
         {candidate("stable", "1.3.0"), candidate("staged", "1.4.0")},
         {},
         {app_rollout("1.4.0", 100, true)},
         0,
         false,
         {},
         "1.3.0",
         "stable",
         false},
        {"staged without a rollout",
         {candidate("stable", "1.3.0"), candidate("staged", "1.4.0")},
         {},
         {},
         0,
         false,
         {},
         "1.3.0",
         "stable",
         false},
        {"a paused rollout holds back even stable",
         {candidate("stable", "1.3.0")},
         {},
         {app_rollout("1.3.0", 100, true)},
         0,
         false,
         {},
         std::nullopt,
         "",
         false},
        {"withdrawn newest",
         {candidate("stable", "1.3.0"), candidate("beta", "1.5.0")},
         {withdrawn("1.5.0")},
         {},
         0,
         true,
         {},
         "1.3.0",
         "stable",
         false},
        {"withdrawn even as security",
         {candidate("stable", "1.3.0")},
         {AppRelease{"1.3.0", true, AppWithdrawal{"broken", std::nullopt}}},
         {},
         0,
         false,
         {},
         std::nullopt,
         "",
         false},
        {"beta on",
         {candidate("stable", "1.3.0"), candidate("beta", "1.5.0")},
         {},
         {},
         0,
         true,
         {},
         "1.5.0",
         "beta",
         false},
        {"beta off",
         {candidate("stable", "1.3.0"), candidate("beta", "1.5.0")},
         {},
         {},
         0,
         false,
         {},
         "1.3.0",
         "stable",
         false},
        {"security on beta with beta off",
         {candidate("stable", "1.3.0"), candidate("beta", "1.5.0")},
         {security("1.5.0")},
         {},
         0,
         false,
         {},
         "1.5.0",
         "beta",
         true},
        {"skipped", {candidate("stable", "1.3.0")}, {}, {}, 0, false, "1.3.0", std::nullopt, "", false},
        {"skipped newest falls back to another channel",
         {candidate("stable", "1.3.0"), candidate("beta", "1.4.0")},
         {},
         {},
         0,
         true,
         "1.4.0",
         "1.3.0",
         "stable",
         false},
        {"security though skipped",
         {candidate("stable", "1.3.0")},
         {security("1.3.0")},
         {},
         0,
         false,
         "1.3.0",
         "1.3.0",
         "stable",
         true},
        {"security outside the rollout",
         {candidate("staged", "1.4.0")},
         {security("1.4.0")},
         {app_rollout("1.4.0", 10)},
         99,
         false,
         {},
         "1.4.0",
         "staged",
         true},
        {"equal versions: the earlier channel",
         {candidate("stable", "1.3.0"), candidate("staged", "1.3.0")},
         {},
         {app_rollout("1.3.0", 100)},
         0,
         false,
         {},
         "1.3.0",
         "stable",
         false},
        {"numbers, not text",
         {candidate("stable", "1.10.0"), candidate("beta", "1.9.0")},
         {},
         {},
         0,
         true,
         {},
         "1.10.0",
         "stable",
         false},
    };
    for (const auto& c : cases) {
        OfferRules rules{"1.2.3", c.beta, c.skipped, c.apps, c.rollout, c.rollout_number, PackageKind::Deb};
        auto offer = choose_offer(c.candidates, rules);
        // Checked first, so the EXPECTs below never read an offer that isn't there.
        ASSERT_EQ(offer.has_value(), c.offered.has_value()) << c.name;
        if (!offer) continue;
        EXPECT_EQ(offer->version, *c.offered) << c.name;
        EXPECT_EQ(offer->channel, c.channel) << c.name;
        EXPECT_EQ(offer->security, c.is_security) << c.name;
    }
}

// The offer is installable only when the file lists a package for this computer's kind.
TEST(OfferTest, ThePackageOfThisComputersKindMakesItInstallable) {
    std::vector<Candidate> candidates{candidate("stable", "1.3.0")};
    OfferRules rules{"1.2.3", false, {}, {}, {}, 0, PackageKind::Deb};
    auto deb = choose_offer(candidates, rules);
    ASSERT_TRUE(deb);
    EXPECT_TRUE(deb->installable);
    EXPECT_EQ(deb->file, "vkt_1.3.0_amd64.deb");
    // to_json gives the keys in this order, with notesByVersion empty when the file has no
    // history.
    EXPECT_EQ(to_json(*deb).dump(),
              R"({"version":"1.3.0","channel":"stable","notes":"notes of 1.3.0","notesByVersion":[],)"
              R"("firmware":null,"security":false,"file":"vkt_1.3.0_amd64.deb","installable":true})");

    rules.kind = PackageKind::AppImage;
    auto appimage = choose_offer(candidates, rules);
    ASSERT_TRUE(appimage);
    EXPECT_FALSE(appimage->installable);
    // An AppImage computer finds no package of its kind here, so the offer has no file and can't
    // be installed.
    EXPECT_EQ(appimage->file, "");
}

// The offered version's own notes count as one of the twenty.
TEST(OfferTest, NotesByVersionKeepTheTwentyNewestBetweenRunningAndOffered) {
    auto offered = candidate("stable", "1.30.0");
    // 25 qualifying entries (1.3.0 to 1.27.0) given oldest first, one of them twice, one withdrawn, and
    // entries outside the range.
    for (int minor = 3; minor <= 27; ++minor)
        offered.file.history.push_back({"1." + std::to_string(minor) + ".0", "n" + std::to_string(minor)});
    offered.file.history.push_back({"1.30.0", "n30"});
    // "1.027.0" equals 1.27.0 as numbers; the later entry is dropped, and the earlier "n27" is
    // kept.
    offered.file.history.push_back({"1.027.0", "again"});
    offered.file.history.push_back({"1.2.3", "running"});
    offered.file.history.push_back({"1.31.0", "newer than offered"});
    offered.file.history.push_back({"1.29.0", "withdrawn"});
    std::vector<AppRelease> apps{withdrawn("1.29.0")};
    OfferRules rules{"1.2.3", false, {}, apps, {}, 0, PackageKind::Deb};

    auto offer = choose_offer(std::vector<Candidate>{offered}, rules);
    ASSERT_TRUE(offer);
    // 26 entries qualify (1.3.0 to 1.27.0 and 1.30.0); newest first, the twenty run 1.30.0, then
    // 1.27.0 down to 1.9.0.
    ASSERT_EQ(offer->notes_by_version.size(), 20u);
    EXPECT_EQ(offer->notes_by_version.front(), (VersionNotes{"1.30.0", "n30"}));
    EXPECT_EQ(offer->notes_by_version[1], (VersionNotes{"1.27.0", "n27"}));
    EXPECT_EQ(offer->notes_by_version.back(), (VersionNotes{"1.9.0", "n9"}));
}

}  // namespace
}  // namespace vkt::app_update
