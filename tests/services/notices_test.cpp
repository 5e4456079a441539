// `fetch_notices` against a real HTTPS server on loopback: the outer shape of the document, its size limit
// and the warning line; no server gives an empty list.
#include <gtest/gtest.h>

#include <string>

#include "services/notices/notices.h"
#include "support/app_fixture.h"
#include "support/https_test_server.h"
#include "support/log_capture.h"

namespace vkt::services {
namespace {

using vkt::testing::HttpsTestServer;

// fetch serves one document at /v1/notices, starts the server, points the app's server setting at
// /v1 and runs the command, which appends /notices itself.
class Notices : public ::testing::Test {
  protected:
    testing::LogCapture log;
    testing::AppFixture fixture;
    HttpsTestServer server;

    std::string address() const { return server.url("/v1/notices"); }

    core::CommandResult fetch(const std::string& document) {
        server.serve("/v1/notices", document, "application/json");
        server.start();
        fixture.app().state().server.fill(server.url("/v1"));
        return fixture.call("fetch_notices");
    }
};

// The list comes back as sent, including unknown members and even the non-object 42, while members
// beside "notices" are dropped.
TEST_F(Notices, AnswerTheListAsItCame) {
    const std::string notice =
        R"({"id":"n-1","level":"info","title":"Hi","text":"There","start":"2026-12-01T00:00:00Z",)"
        R"("end":"2026-12-31T00:00:00Z","unknownMember":{"kept":true}})";
    auto result = fetch(R"({"schema":7,"notices":[)" + notice + R"(,42],"other":"ignored"})");
    ASSERT_TRUE(result.ok()) << result.error_text();
    EXPECT_EQ(result.value(), Json::parse("[" + notice + ",42]"));
}

TEST_F(Notices, RefuseADocumentWithoutAList) {
    const std::string no_list = "the answer has no \"notices\" list";
    struct Case {
        const char* document;
        std::string message;
    };
    const Case cases[] = {
        {R"({"notices":{"id":"n-1"}})", no_list},
        {R"({"news":[]})", no_list},
        {R"([{"notices":[]}])", no_list},
        {R"({"notices":null})", no_list},
    };
    // notices_list is checked directly, without the server: an object, a missing key, a top-level
    // array and null all give the same message.
    for (const auto& c : cases) EXPECT_EQ(notices_list(c.document).error(), c.message) << c.document;
    auto not_json = notices_list("{notices: []}");
    ASSERT_FALSE(not_json);
    EXPECT_TRUE(not_json.error().starts_with("the answer isn't JSON: ")) << not_json.error();
    // The JSON library's own exception prefix is not passed through to the caller.
    EXPECT_EQ(not_json.error().find("[json.exception"), std::string::npos) << not_json.error();
}

// Size alone does not decide: this document fits under kNoticesByteLimit, yet parsing stops at 256
// levels of nesting.
TEST_F(Notices, RefuseADocumentNestedTooDeeplyThoughUnderTheByteLimit) {
    // 80,000 nested arrays in 160 KB: copying or writing them would recurse once per level.
    std::string deep = R"({"notices":[)" + std::string(80'000, '[') + std::string(80'000, ']') + "]}";
    ASSERT_LT(deep.size(), kNoticesByteLimit);
    auto result = fetch(deep);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error_text(), "the answer isn't JSON: arrays and objects nested deeper than 256 levels");
}

// A failure is returned as the command's error and also logged as a WARN line naming the address.
TEST_F(Notices, AFailureIsTheCommandsErrorAndAWarning) {
    auto result = fetch(R"({"notices":{}})");
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error_text(), "the answer has no \"notices\" list");
    EXPECT_NE(log.text().find("[vkt_configurator_lib::notices][WARN] Notices from " + address() +
                              ": the answer has no \"notices\" list"),
              std::string::npos)
        << log.text();
}

TEST_F(Notices, AcceptADocumentAtTheLimitAndRefuseOneByteMore) {
    std::string prefix = R"({"notices":[],"pad":")";
    // The prefix is 21 characters and the closing "} is 2, so 262144 − 21 − 2 padding characters
    // make the document exactly 262144 bytes.
    std::string at_limit = prefix + std::string(kNoticesByteLimit - prefix.size() - 2, 'p') + R"("})";
    ASSERT_EQ(at_limit.size(), 262144u);
    server.serve("/v1/at-limit/notices", at_limit, "application/json");
    server.serve("/v1/over/notices", at_limit + " ", "application/json");
    server.start();

    auto accepted = fetch_notices(server.url("/v1/at-limit"));
    ASSERT_TRUE(accepted) << accepted.error();
    EXPECT_EQ(*accepted, Json::array());
    auto refused = fetch_notices(server.url("/v1/over"));
    // One trailing blank past the limit is refused, with the address and the limit in the message.
    EXPECT_EQ(refused.error(), server.url("/v1/over/notices") + " sent more than the expected 262144 bytes");
}

// Nothing is served at /v1/notices, so the server answers 404 and the error names the address.
TEST_F(Notices, ARefusingServerGivesTheDownloadMessage) {
    server.start();
    fixture.app().state().server.fill(server.url("/v1"));
    auto result = fixture.call("fetch_notices");
    EXPECT_EQ(result.error_text(), address() + " answered 404 Not Found");
}

// An empty server address is not an error; the command answers an empty list.
TEST(NoticesWithoutServer, AreAnEmptyList) {
    testing::AppFixture fixture;
    fixture.app().state().server.fill("");
    auto result = fixture.call("fetch_notices");
    ASSERT_TRUE(result.ok()) << result.error_text();
    EXPECT_EQ(result.value(), Json::array());
}

}  // namespace
}  // namespace vkt::services
