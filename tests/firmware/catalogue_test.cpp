// Verifying the firmware list: what rejects the whole list (signature, envelope, format), what skips one
// element with a warning, the anti-rollback guard with its seen file, and the expiry test.
#include "firmware/catalogue/catalogue.h"
#include "core/expected.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/catalogue/catalogue_seen.h"
#include "firmware/catalogue/catalogue_signature.h"
#include "firmware/catalogue/catalogue_time.h"
#include "firmware/catalogue_test_support.h"
#include "support/log_capture.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace vkt::firmware {
namespace {

using testing::CatalogueSigner;
using testing::to_base64;

// Used only in messages and log lines; verify_catalogue gets the body directly and makes no
// request.
const std::string kAddress = "https://vkt.test/configurator/v1/firmware/catalogue.json";
// The digest in lower case; the upper-case spelling of it in other cases is accepted and stored as
// this.
const std::string kSha = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// An entry that passes every rule and has every optional member set, so to_json shows the full
// layout.
Json good_entry() {
    return Json{{"version", "1.4.0"},
                {"channel", "stable"},
                {"url", "https://vkt.test/fw/1.4.0.bin"},
                {"size", 2048},
                {"sha256", kSha},
                {"minApp", "1.2.0"},
                {"signingKey", "vkt-1"},
                {"notes", "Faster brake filter"},
                {"released", "2024-05-01"},
                {"buildId", "a1b2c3"}};
}

// A minimal format-1 payload; the issue time can be changed or removed to drive the seen-file
// checks.
Json payload_with(Json firmware, std::string issued = "2024-05-01T10:00:00Z") {
    return Json{{"schema", 1}, {"issued", issued}, {"firmware", std::move(firmware)}};
}

// Reads the whole file so the tests can compare its exact bytes, layout included.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Each test gets its own temporary seen folder, so the anti-rollback state of one test never
// reaches another.
class CatalogueCheck : public ::testing::Test {
  protected:
    CatalogueSigner signer = CatalogueSigner::development();
    testing::TempDir seen_folder;
    testing::LogCapture log;
    CatalogueTrust trust = CatalogueTrust::built_in();

    // The seen folder is redirected before any verify call, so no test touches the real one.
    CatalogueCheck() { trust.seen_folder = seen_folder.path(); }

    // Wraps the payload in an envelope signed with the development key and verifies it against the
    // built-in trust.
    core::Expected<VerifiedCatalogue> verify(const Json& payload) {
        return verify_catalogue(kAddress, signer.envelope(payload.dump()), trust);
    }
    std::filesystem::path seen_file() const { return seen_folder.path() / kSeenFileName; }
};

// The built-in trust holds exactly one key, under the id catalogue-1, and its context label is 26
// bytes ending in a newline; the signature covers that label followed by the payload bytes.
TEST_F(CatalogueCheck, TheBuildTrustsTheDevelopmentKeyUnderCatalogue1) {
    ASSERT_EQ(trust.keys.size(), 1u);
    EXPECT_EQ(trust.keys[0].id, "catalogue-1");
    EXPECT_EQ(trust.context_label.size(), 26u);
    EXPECT_EQ(trust.context_label.back(), '\n');

    auto verified = verify(payload_with(Json::array({good_entry()})));
    ASSERT_TRUE(verified.has_value()) << verified.error();
    EXPECT_EQ(verified->key_id, "catalogue-1");
    ASSERT_EQ(verified->firmware.size(), 1u);
    // to_json writes the members in its own fixed order, not the order they had in the input, and
    // the whole dump is compared exactly.
    EXPECT_EQ(
        to_json(verified->firmware[0]).dump(),
        R"({"version":"1.4.0","buildId":"a1b2c3","channel":"stable","released":"2024-05-01",)"
        R"("url":"https://vkt.test/fw/1.4.0.bin","size":2048,"sha256":")" +
            kSha +
            R"(","minApp":"1.2.0","security":false,"notes":"Faster brake filter","signingKey":"vkt-1"})");
}

// Each body must be refused as a whole, the error must start with the expected text, and the log
// must carry the same error after "rejected: ".
TEST_F(CatalogueCheck, RejectsTheWholeListWithItsMessage) {
    const std::string payload = payload_with(Json::array({good_entry()})).dump();
    const std::string label = trust.context_label;
    // A correct signature over label plus payload, reused in the forged envelopes below so that
    // each one has only one thing wrong.
    const std::string good_signature = to_base64(signer.sign(label + payload));
    // Builds an envelope from any key id, payload text and signature, with no checks of its own.
    auto envelope = [](const std::string& key_id, const std::string& payload_text,
                       const std::string& signature) {
        return Json{{"keyId", key_id}, {"payload", payload_text}, {"signature", signature}}.dump();
    };
    // Signs the document correctly, so only its content can be at fault.
    auto signed_payload = [&](const Json& document) { return signer.envelope(document.dump()); };
    Json schema_2 = payload_with(Json::array());
    schema_2["schema"] = 2;
    Json no_firmware = Json{{"schema", 1}};

    // message is a prefix: where the JSON reader adds its own detail after the colon, only the
    // fixed part is compared.
    struct Case {
        std::string name;
        std::string body;
        std::string message;
    };
    // The cases cover the envelope's JSON, its members, the key id, strict base64, the signature
    // length, what was signed, and then the payload's format, schema and fields.
    const std::vector<Case> cases = {
        {"not JSON", "<html>", "The firmware list isn't in the expected format: "},
        {"no payload", Json{{"keyId", "catalogue-1"}, {"signature", good_signature}}.dump(),
         "The firmware list isn't in the expected format: missing field `payload`"},
        {"keyId twice",
         R"({"keyId":"catalogue-1","keyId":"catalogue-1","payload":")" + to_base64(payload) +
             R"(","signature":")" + good_signature + R"("})",
         "The firmware list isn't in the expected format: repeated member `keyId`"},
        {"unknown key", envelope("catalogue-2", to_base64(payload), good_signature),
         "The firmware list is signed with a key this app doesn't trust (\"catalogue-2\")"},
        {"payload with white space", envelope("catalogue-1", to_base64(payload) + "\n", good_signature),
         "The firmware list's payload isn't base64"},
        {"63-byte signature",
         envelope("catalogue-1", to_base64(payload), to_base64(signer.sign(label + payload).substr(0, 63))),
         "The firmware list's signature isn't 64 bytes of base64"},
        {"signature with non-zero trailing bits",
         envelope("catalogue-1", to_base64(payload), good_signature.substr(0, 85) + "h=="),
         "The firmware list's signature isn't 64 bytes of base64"},
        {"signature over the payload alone",
         envelope("catalogue-1", to_base64(payload), to_base64(signer.sign(payload))),
         "The firmware list's signature is invalid"},
        {"signature over the base64 text",
         envelope("catalogue-1", to_base64(payload), to_base64(signer.sign(label + to_base64(payload)))),
         "The firmware list's signature is invalid"},
        {"another key", CatalogueSigner::generated().envelope(payload),
         "The firmware list's signature is invalid"},
        {"payload not JSON", signer.envelope("schema: 1"),
         "The firmware list isn't in the expected format: "},
        {"schema 2", signed_payload(schema_2),
         "The firmware list has format 2; this configurator reads format 1. Update the configurator."},
        {"no firmware", signed_payload(no_firmware),
         "The firmware list isn't in the expected format: missing field `firmware`"},
        {"schema twice", signer.envelope(R"({"schema":1,"schema":1,"firmware":[]})"),
         "The firmware list isn't in the expected format: repeated member `schema`"},
    };
    for (const auto& c : cases) {
        auto verified = verify_catalogue(kAddress, c.body, trust);
        ASSERT_FALSE(verified.has_value()) << c.name;
        // Compares only as many characters as the expected message has.
        EXPECT_EQ(verified.error().substr(0, c.message.size()), c.message)
            << c.name << ": " << verified.error();
        EXPECT_NE(log.text().find("Firmware catalogue from " + kAddress + " rejected: " + verified.error()),
                  std::string::npos)
            << c.name;
    }
    // No rejected list writes the seen file.
    EXPECT_FALSE(std::filesystem::exists(seen_file()));
}

// A bad entry costs only itself: the list is still accepted, each bad entry is logged with the
// first rule it breaks, and the good ones are kept in their order.
TEST_F(CatalogueCheck, SkipsEachBadFirmwareEntryWithTheFirstRuleItBreaks) {
    struct Case {
        Json patch;          // merged into a good entry; null removes a member
        std::string reason;  // empty: the entry is kept
    };
    // The first four cases are kept: 204800 is the largest size accepted (204801 is refused), a
    // two-part minApp is accepted and widened, an upper-case digest is accepted, and the optional
    // members may be removed.
    const std::vector<Case> cases = {
        {{{"size", 204800}}, ""},
        {{{"minApp", "1.4"}}, ""},
        {{{"sha256", "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF"}}, ""},
        {{{"buildId", nullptr}, {"notes", nullptr}, {"released", nullptr}, {"security", true}}, ""},
        {{{"size", 0}}, "size 0"},
        {{{"size", 204801}}, "size 204801"},
        {{{"size", -1}}, "invalid value for field `size`"},
        {{{"version", "1.4"}}, "version \"1.4\""},
        {{{"version", "1.4.0.1"}}, "version \"1.4.0.1\""},
        {{{"version", "1.4.0-beta"}}, "version \"1.4.0-beta\""},
        {{{"version", "1.4.123456"}}, "version \"1.4.123456\""},
        {{{"minApp", "1"}}, "minApp \"1\""},
        {{{"sha256", kSha.substr(1)}}, "sha256"},
        {{{"url", "http://vkt.test/fw.bin"}}, "url \"http://vkt.test/fw.bin\""},
        {{{"url", "not a url"}}, "url \"not a url\": "},
        {{{"signingKey", nullptr}}, "signingKey \"\""},
        {{{"signingKey", "VKT-1"}}, "signingKey \"VKT-1\""},
        {{{"channel", nullptr}}, "missing field `channel`"},
        {{{"security", "yes"}}, "invalid type for field `security`"},
        // The first rule broken wins: version before minApp before size before sha256 before the scheme.
        {{{"version", "x"}, {"minApp", "y"}, {"size", 0}}, "version \"x\""},
        {{{"minApp", "y"}, {"size", 0}, {"sha256", "z"}}, "minApp \"y\""},
        {{{"sha256", "z"}, {"url", "ftp://vkt.test/a"}, {"signingKey", "none"}}, "sha256"},
        {{{"url", "ftp://vkt.test/a"}, {"signingKey", "none"}}, "url \"ftp://vkt.test/a\""},
    };
    Json firmware = Json::array();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Json entry = good_entry();
        // Each entry gets distinct notes before the patch is applied, so a patch that removes
        // notes still wins.
        entry["notes"] = "case " + std::to_string(i);
        entry.merge_patch(cases[i].patch);
        firmware.push_back(entry);
    }
    // An element that isn't an object is skipped with a type message, like any other bad entry.
    firmware.push_back("not an object");
    auto verified = verify(payload_with(firmware));
    ASSERT_TRUE(verified.has_value()) << verified.error();

    std::string logged = log.text();
    std::size_t kept_cases = 0;
    // Kept cases are counted; for every other one the log must hold the warning, and the search
    // text stops before the closing parenthesis so that detail after the reason is allowed.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].reason.empty()) {
            ++kept_cases;
            continue;
        }
        EXPECT_NE(logged.find("[WARN] Firmware catalogue: skipping an entry (" + cases[i].reason),
                  std::string::npos)
            << cases[i].reason;
    }
    EXPECT_NE(
        logged.find("Firmware catalogue: skipping an entry (invalid type: a string, expected an object)"),
        std::string::npos);

    // Kept entries keep the case order, so indexes 0 to 3 are the four kept cases.
    ASSERT_EQ(verified->firmware.size(), kept_cases);
    EXPECT_EQ(verified->firmware[0].size, 204800u);
    // The two-part "1.4" is stored as "1.4.0".
    EXPECT_EQ(verified->firmware[1].min_app, "1.4.0");
    // The upper-case digest is stored in lower case.
    EXPECT_EQ(verified->firmware[2].sha256, kSha);
    // Missing optional members read as no build id and as empty notes and release text.
    const auto& bare = verified->firmware[3];
    EXPECT_EQ(bare.build_id, std::nullopt);
    EXPECT_EQ(bare.notes, "");
    EXPECT_EQ(bare.released, "");
    EXPECT_TRUE(bare.security);
}

// Withdrawn firmware and app releases are checked one element at a time: a bad one is skipped with
// a warning and the rest are kept.
TEST_F(CatalogueCheck, ReadsWithdrawnFirmwareAndAppReleasesElementByElement) {
    // 300 characters, of which only the first 200 survive.
    const std::string long_reason(300, 'r');
    Json payload = payload_with(Json::array());
    payload["withdrawn"] = Json::array({
        Json{{"version", "1.3.0"},
             {"sha256", "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF"},
             {"reason", long_reason}},
        Json{{"version", "1.3.1"}, {"sha256", "bad"}, {"reason", "x"}},
        Json{{"version", "1.3"}, {"sha256", kSha}, {"reason", "x"}},
        Json{{"version", "1.3.2"}, {"sha256", kSha}},
        Json{{"version", "1.3.3"},
             {"sha256", kSha},
             {"reason", "Brake spikes"},
             {"date", "2024-04-01"},
             {"buildId", "b1"}},
    });
    payload["apps"] = Json::array({
        Json{{"version", "1.2.0"}},
        Json{{"version", "1.2.1"},
             {"security", true},
             {"withdrawn", {{"reason", "Crashes at start"}, {"date", "2024-04-02"}}}},
        Json{{"version", "1.2.2"}, {"withdrawn", {{"date", "2024-04-02"}}}},
        Json{{"version", "v1.2.3"}},
    });
    auto verified = verify(payload);
    ASSERT_TRUE(verified.has_value()) << verified.error();

    ASSERT_EQ(verified->withdrawn.size(), 2u);
    // The upper-case digest is lowered, the missing date is empty, buildId is null and the reason
    // is cut to 200 characters.
    EXPECT_EQ(to_json(verified->withdrawn[0]).dump(), R"({"version":"1.3.0","buildId":null,"sha256":")" +
                                                          kSha + R"(","date":"","reason":")" +
                                                          std::string(200, 'r') + R"("})");
    EXPECT_EQ(to_json(verified->withdrawn[1]).dump(),
              R"({"version":"1.3.3","buildId":"b1","sha256":")" + kSha +
                  R"(","date":"2024-04-01","reason":"Brake spikes"})");

    // 1.2.2 is dropped whole because its withdrawal lacks a reason, and "v1.2.3" is not a version.
    ASSERT_EQ(verified->apps.size(), 2u);
    EXPECT_EQ(to_json(verified->apps[0]).dump(), R"({"version":"1.2.0","security":false,"withdrawn":null})");
    EXPECT_EQ(
        to_json(verified->apps[1]).dump(),
        R"({"version":"1.2.1","security":true,"withdrawn":{"date":"2024-04-02","reason":"Crashes at start"}})");

    std::string logged = log.text();
    for (const char* warning :
         {"skipping a withdrawn entry (sha256)", "skipping a withdrawn entry (version \"1.3\")",
          "skipping a withdrawn entry (missing field `reason`)",
          "skipping a app entry (field `withdrawn`: missing field `reason`)",
          "skipping a app entry (version \"v1.2.3\")"})
        EXPECT_NE(logged.find(std::string("Firmware catalogue: ") + warning), std::string::npos) << warning;
}

// The seen file keeps, per key id, the latest issue time accepted; an older list is refused, an
// equal one is accepted, and a list without a readable time is accepted only while nothing has
// been seen.
TEST_F(CatalogueCheck, NeverAcceptsAListOlderThanOneAlreadySeen) {
    // nullopt removes the issued member altogether instead of setting it.
    auto verify_issued = [&](const std::optional<std::string>& issued) {
        Json payload = payload_with(Json::array());
        if (issued)
            payload["issued"] = *issued;
        else
            payload.erase("issued");
        return verify(payload);
    };

    // A computer that has never accepted a list takes one without an issue time and remembers nothing.
    ASSERT_TRUE(verify_issued(std::nullopt).has_value());
    EXPECT_FALSE(std::filesystem::exists(seen_file()));

    // The time is stored exactly as written, fractional seconds included, in a compact layout.
    ASSERT_TRUE(verify_issued("2024-05-01T10:00:00.5Z").has_value());
    EXPECT_EQ(read_text(seen_file()), R"({"catalogue-1":"2024-05-01T10:00:00.5Z"})");

    // The same time again is accepted without rewriting the file (written here in another layout, with a
    // second key's entry that must survive later writes).
    std::ofstream(seen_file())
        << R"({ "catalogue-1": "2024-05-01T10:00:00.5Z", "catalogue-0": "2020-01-01T00:00:00Z" })";
    // The file keeps its hand-written layout, which shows an equal time does not rewrite it.
    ASSERT_TRUE(verify_issued("2024-05-01T10:00:00.5Z").has_value());
    EXPECT_EQ(read_text(seen_file()),
              R"({ "catalogue-1": "2024-05-01T10:00:00.5Z", "catalogue-0": "2020-01-01T00:00:00Z" })");

    // Fractions are compared as values: 0.25 s is before 0.5 s, so this list is older.
    auto older = verify_issued("2024-05-01T10:00:00.25Z");
    ASSERT_FALSE(older.has_value());
    EXPECT_EQ(
        older.error(),
        "The firmware list is older than one this app has already seen (signed 2024-05-01T10:00:00.25Z, seen "
        "2024-05-01T10:00:00.5Z). The server may be serving an outdated copy: try again later. If it stays "
        "like this, contact VKT support.");
    // A missing time and one with a space in place of "T" are both treated as no time once a time
    // has been seen.
    for (const std::optional<std::string>& unreadable :
         {std::optional<std::string>(), std::optional<std::string>("2024-06-01 10:00:00Z")}) {
        auto undated = verify_issued(unreadable);
        ASSERT_FALSE(undated.has_value());
        EXPECT_EQ(undated.error(),
                  "The firmware list doesn't say when it was signed, and this app has seen one from "
                  "2024-05-01T10:00:00.5Z. Try again later. If it stays like this, contact VKT support.");
    }

    // A later time rewrites the file compactly, keeps the catalogue-0 entry and keeps the members
    // in their existing order.
    ASSERT_TRUE(verify_issued("2024-05-01T10:00:01Z").has_value());
    EXPECT_EQ(read_text(seen_file()),
              R"({"catalogue-1":"2024-05-01T10:00:01Z","catalogue-0":"2020-01-01T00:00:00Z"})");
    // The write goes through a temporary file renamed over the seen file, and no temporary file is
    // left behind.
    EXPECT_FALSE(std::filesystem::exists(seen_folder.path() / (std::string(kSeenFileName) + ".tmp")));
}

TEST_F(CatalogueCheck, AnUnwritableSeenFileIsOnlyAWarning) {
    // A folder where the seen file should be: the rename over it fails.
    std::filesystem::create_directories(seen_file() / "blocked");
    auto verified = verify(payload_with(Json::array()));
    EXPECT_TRUE(verified.has_value());
    EXPECT_NE(log.text().find("[WARN] Couldn't store the firmware list's issue time: "), std::string::npos);
}

TEST_F(CatalogueCheck, TheSigningToolWritesListsThisBuildAccepts) {
    // The payload file's bytes are signed as they are, white space and all.
    auto payload_file = seen_folder.path() / "payload.json";
    // Loose spacing and a final newline: the tool must sign these bytes as they are, not a
    // re-serialised copy.
    std::ofstream(payload_file) << "{ \"schema\": 1,\n  \"firmware\": [" << good_entry().dump() << "] }\n";
    auto tool = testing::source_tree() / "tools" / "sign-catalogue";
    // Runs the tool through the shell with both paths in single quotes and reads everything it
    // prints as the envelope.
    FILE* pipe = popen(("'" + tool.string() + "' '" + payload_file.string() + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string envelope;
    char buffer[4096];
    // fread returns 0 at the end of the output, which ends the loop.
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        envelope.append(buffer, read);
    // pclose returns the tool's exit status, which must be 0.
    ASSERT_EQ(pclose(pipe), 0);

    auto verified = verify_catalogue(kAddress, envelope, trust);
    ASSERT_TRUE(verified.has_value()) << verified.error();
    EXPECT_EQ(verified->key_id, "catalogue-1");
    EXPECT_EQ(verified->firmware.size(), 1u);
}

// A list is out of date only when its expiry reads as a valid time strictly before now; a missing
// or unreadable expiry never counts.
TEST(CatalogueExpiry, IsOutOfDateOnlyForAValidPastTime) {
    using namespace std::chrono;
    // A fixed instant at noon, so the cases do not depend on the real clock.
    const auto now = sys_days{year{2024} / 6 / 1} + hours{12};
    struct Case {
        std::optional<std::string> expires;
        bool out_of_date;
    };
    // An expiry equal to now is not out of date; offsets, lower-case "t"/"z", an empty fraction,
    // ten fraction digits, one-digit months and bare dates are all unreadable and so never out of
    // date.
    const std::vector<Case> cases = {
        {"2024-06-01T11:59:59Z", true},
        {"2023-12-31T23:59:59.999999999Z", true},
        {"2024-06-01T12:00:00Z", false},
        {"2024-06-02T00:00:00Z", false},
        {std::nullopt, false},
        {"2024-13-01T00:00:00Z", false},
        {"2024-00-10T00:00:00Z", false},
        {"2024-01-32T00:00:00Z", false},
        {"2024-02-30T00:00:00Z", false},
        {"2024-05-01T25:00:00Z", false},
        {"2024-01-01T00:00:00+00:00", false},
        {"2024-01-01t00:00:00z", false},
        {"2024-01-01T00:00:00.Z", false},
        {"2024-01-01T00:00:00.1234567890Z", false},
        {"2024-1-01T00:00:00Z", false},
        {"2024-01-01", false},
    };
    // value_or prints "(none)" for the case without an expiry.
    for (const auto& c : cases)
        EXPECT_EQ(catalogue_out_of_date(c.expires, now), c.out_of_date) << c.expires.value_or("(none)");
}

// A time is read only if it exists on the calendar and the clock; second 60 is allowed only at
// 23:59.
TEST(CatalogueTimes, ReadOnlyTimesThatExistOnTheCalendarAndTheClock) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"2026-01-31T23:59:59Z", true},  {"2026-12-01T00:00:00.000000001Z", true},
        {"2024-02-29T12:00:00Z", true},                                    // a leap year
        {"2000-02-29T12:00:00Z", true},                                    // divisible by 400
        {"2026-04-30T00:00:00Z", true},  {"2016-12-31T23:59:60Z", true},   // a leap second
        {"2026-13-45T99:99:99Z", false}, {"2026-02-31T00:00:00Z", false},  // would read as 3 March
        {"2026-02-29T00:00:00Z", false}, {"1900-02-29T00:00:00Z", false},  // divisible by 100, not by 400
        {"2026-04-31T00:00:00Z", false}, {"2026-00-10T00:00:00Z", false},
        {"2026-01-00T00:00:00Z", false}, {"2026-01-01T24:00:00Z", false},
        {"2026-01-01T23:60:00Z", false}, {"2026-01-01T23:59:61Z", false},
        {"2026-01-01T12:00:60Z", false},  // a leap second only ends a day
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(read_catalogue_time(text).has_value(), valid) << text;
}

// An impossible issue time counts as no time at all: it is never stored, and once a real time is
// stored it makes the list refused as undated.
TEST_F(CatalogueCheck, AnImpossibleIssueTimeIsNoTimeAndNeverMakesLaterListsLookOlder) {
    auto issued = [&](const std::string& time) {
        Json payload = payload_with(Json::array());
        payload["issued"] = time;
        return verify(payload);
    };
    // Nothing seen yet: the list is taken, but its impossible time is not remembered.
    ASSERT_TRUE(issued("2026-13-45T99:99:99Z").has_value());
    // The impossible time was not remembered.
    EXPECT_FALSE(std::filesystem::exists(seen_file()));
    // This real time is stored and named in the refusals that follow.
    ASSERT_TRUE(issued("2026-06-01T00:00:00Z").has_value());
    // Once a time is seen, an impossible one is refused as a list without a time.
    for (const char* impossible : {"2026-06-31T00:00:00Z", "2026-13-45T99:99:99Z"}) {
        auto refused = issued(impossible);
        ASSERT_FALSE(refused.has_value()) << impossible;
        EXPECT_EQ(refused.error(),
                  "The firmware list doesn't say when it was signed, and this app has seen one from "
                  "2026-06-01T00:00:00Z. Try again later. If it stays like this, contact VKT support.");
    }
}

// trusted_keys_from keeps, in table order, only the entries whose key decodes to 32 bytes that
// form an acceptable Ed25519 public key, and drops the rest without failing.
TEST(CatalogueKeys, LeavesOutEntriesWhoseKeyIsNotAnEd25519PublicKey) {
    // 32 bytes with the given first and last byte and zeros between; in the Ed25519 encoding the
    // top bit of the last byte is the sign of x.
    auto little_endian = [](unsigned char low, unsigned char top) {
        std::string bytes(32, '\0');
        bytes[0] = static_cast<char>(low);
        bytes[31] = static_cast<char>(top);
        return to_base64(bytes);
    };
    // p = 2^255 - 19, little endian.
    std::string p(32, '\xff');
    p[0] = '\xed';
    p[31] = '\x7f';
    // A freshly generated key, so one entry is always acceptable.
    const std::string valid = CatalogueSigner::generated().public_key_base64();
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"valid", valid},
        {"y=3", little_endian(3, 0)},         // a point of the curve
        {"y=1", little_endian(1, 0)},         // the neutral point
        {"y=2", little_endian(2, 0)},         // x^2 has no root
        {"y=1, -0", little_endian(1, 0x80)},  // x = 0 written as negative
        {"y=p", to_base64(p)},                // y not below p
        {"31 bytes", to_base64(std::string(31, '\x01'))},
        {"not base64", "not base64"},
        {"empty", ""},
    };
    // The string_view pairs point into keys, which outlives the call.
    std::vector<std::pair<std::string_view, std::string_view>> table(keys.begin(), keys.end());
    std::vector<std::string> kept;
    for (const auto& key : trusted_keys_from(table)) kept.push_back(key.id);
    // Only the generated key, y=3 and y=1 are kept, in their table order.
    EXPECT_EQ(kept, (std::vector<std::string>{"valid", "y=3", "y=1"}));
}

}  // namespace
}  // namespace vkt::firmware
