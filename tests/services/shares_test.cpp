// The share commands through the command host against a real HTTPS server on loopback: the endpoint rule,
// the forms refused before any request, the create body, the status mapping and the answer limits.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>

#include "support/app_fixture.h"
#include "support/https_test_server.h"
#include "support/log_capture.h"

namespace vkt::services {
namespace {

using vkt::testing::HttpsTestServer;

constexpr const char* kCode = "S-2345-6789";
constexpr const char* kDeleteKey = "abc_DEF-1234567890";

Json failure(const std::string& kind, const std::string& message, Json retry_after = nullptr) {
    return Json{{"kind", kind}, {"message", message}, {"retryAfter", retry_after}};
}

// What the test server answers next, set by each case.
struct Answer {
    Answer(int answer_status = 200, std::string answer_body = "{}",
           std::optional<std::string> answer_retry_after = std::nullopt)
        : status(answer_status), body(std::move(answer_body)), retry_after(std::move(answer_retry_after)) {}
    int status;
    std::string body;
    std::optional<std::string> retry_after;
};

class Shares : public ::testing::Test {
  protected:
    testing::LogCapture log;
    testing::AppFixture fixture;
    HttpsTestServer server;
    std::mutex mutex;
    Answer next;
    std::string received_body;

    void SetUp() override {
        auto answer = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            received_body = request.body;
            response.status = next.status;
            if (next.retry_after) response.set_header("Retry-After", *next.retry_after);
            response.set_content(next.body, "application/json");
        };
        server.routes().Post("/v1/shares", answer);
        server.routes().Get("/v1/shares/S-2345-6789", answer);
        server.routes().Delete("/v1/shares/S-2345-6789", answer);
        server.start();
        fixture.app().state().server.fill(server.url("/v1/"));
    }

    void answer_with(Answer answer) {
        std::lock_guard lock(mutex);
        next = std::move(answer);
    }

    core::CommandResult create(Json args = Json{{"kind", "profile"},
                                                {"pedal", nullptr},
                                                {"name", "Rain race"},
                                                {"content", Json{{"curves", Json::array({1, 2})}}}}) {
        return fixture.call("share_create", std::move(args));
    }
};

TEST_F(Shares, CreateSendsTheSetupAndAnswersTheServersJson) {
    answer_with({201, R"({"code":"S-2345-6789","deleteKey":"abc_DEF-1234567890","expires":"2027-03-01"})"});
    auto result = create(Json{{"kind", "mechanical-setup"},
                              {"pedal", "vkt-pro"},
                              {"name", "Soft brake"},
                              {"content", Json{{"spring", 3}}}});
    ASSERT_TRUE(result.ok()) << result.error_text();
    EXPECT_EQ(result.value(), Json::parse(R"({"code":"S-2345-6789","deleteKey":"abc_DEF-1234567890",
                                               "expires":"2027-03-01"})"));
    // Statistics consent is off, so the body carries no installation id.
    EXPECT_EQ(received_body,
              R"({"kind":"mechanical-setup","name":"Soft brake","content":{"spring":3},"appVersion":"1.2.3",)"
              R"("pedal":"vkt-pro"})");
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    EXPECT_NE(log.text().find("[vkt_configurator_lib::shares][INFO] Shared a mechanical-setup as a code"),
              std::string::npos);
}

TEST_F(Shares, CreateLeavesOutAPedalThatWasNotGiven) {
    answer_with({201, "{}"});
    Json args = {{"kind", "profile"}, {"name", "Wet"}, {"content", Json::array()}};
    ASSERT_TRUE(create(args).ok());
    EXPECT_EQ(received_body, R"({"kind":"profile","name":"Wet","content":[],"appVersion":"1.2.3"})");
    ASSERT_TRUE(create(Json{{"kind", "profile"}, {"pedal", nullptr}, {"name", "Wet"}, {"content", 1}}).ok());
    EXPECT_EQ(received_body, R"({"kind":"profile","name":"Wet","content":1,"appVersion":"1.2.3"})");
}

TEST_F(Shares, CreateRefusesAnUnknownKindWithoutARequest) {
    auto result = create(Json{{"kind", "curve"}, {"name", "x"}, {"content", 1}});
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.value(), failure("failed", "unknown kind"));
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(Shares, AnAnswerThatIsNotJsonFails) {
    answer_with({201, "<html>"});
    EXPECT_EQ(create().value(), failure("failed", "the answer isn't JSON"));
    answer_with({200, R"({"code": "S-2345-6789", "name": "cut)"});
    EXPECT_EQ(fixture.call("share_open", Json{{"code", kCode}}).value(),
              failure("failed", "the answer isn't JSON"));
    // Nested deeper than any share: copying or writing it would recurse once per level.
    std::string deep = std::string(80'000, '[') + std::string(80'000, ']');
    answer_with({200, R"({"code": "S-2345-6789", "content": )" + deep + "}"});
    EXPECT_EQ(fixture.call("share_open", Json{{"code", kCode}}).value(),
              failure("failed", "the answer isn't JSON"));
    answer_with({429, R"({"error": {"message": )" + deep + "}}"});
    auto throttled = fixture.call("share_open", Json{{"code", kCode}}).value();
    EXPECT_EQ(throttled["kind"], "rateLimited");
    EXPECT_EQ(throttled["message"], "Too many requests");
}

TEST_F(Shares, MapsRefusingStatusesToShareFailures) {
    // 500 two-byte characters: the cut counts characters, not bytes.
    std::string accented;
    for (int i = 0; i < 500; ++i) accented += "\xC3\xA9";
    std::string first_200;
    for (int i = 0; i < 200; ++i) first_200 += "\xC3\xA9";
    struct Case {
        Answer answer;
        Json expected;
    };
    const Case cases[] = {
        {{404, ""}, failure("notFound", "This code doesn't exist or has expired")},
        {{404, R"({"error":{"message":"Gone for good"}})"}, failure("notFound", "Gone for good")},
        {{429, ""}, failure("rateLimited", "Too many requests", 60)},
        {{429, "", "300"}, failure("rateLimited", "Too many requests", 300)},
        {{429, "", "+5"}, failure("rateLimited", "Too many requests", 5)},
        {{429, "", "soon"}, failure("rateLimited", "Too many requests", 60)},
        {{429, "", "-3"}, failure("rateLimited", "Too many requests", 60)},
        {{429, R"({"error":{"message":"Slow down"}})", "120"}, failure("rateLimited", "Slow down", 120)},
        {{400, R"({"error":{"message":")" + accented + R"("}})"}, failure("refused", first_200)},
        {{400, R"({"error":{"message":")" + std::string(200, 'y') + R"("}})"},
         failure("refused", std::string(200, 'y'))},
        {{400, R"({"error":"plain text"})"}, failure("refused", "the server answered 400")},
        {{413, "not json"}, failure("refused", "the server answered 413")},
        {{503, R"({"error":{"message":"Down for maintenance"}})"},
         failure("failed", "the server answered 503")},
        {{500, ""}, failure("failed", "the server answered 500")},
        {{302, ""}, failure("failed", "the server answered 302")},
    };
    for (const auto& c : cases) {
        answer_with(c.answer);
        auto result = fixture.call("share_open", Json{{"code", kCode}});
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.value(), c.expected) << c.answer.status << " " << c.answer.body;
    }
}

TEST_F(Shares, CreateLogsItsFailures) {
    answer_with({429, "", "30"});
    EXPECT_EQ(create().value(), failure("rateLimited", "Too many requests", 30));
    EXPECT_NE(log.text().find("[vkt_configurator_lib::shares][WARN] Sharing a profile: Too many requests "
                              "(rateLimited)"),
              std::string::npos)
        << log.text();
}

TEST_F(Shares, OpenRefusesWhatIsNotAShareCodeWithoutARequest) {
    for (const char* code :
         {"s-2345-6789", "S23456789", "S-2345-678O", "D-2345-6789", "S-2345-6789/..", ""}) {
        auto result = fixture.call("share_open", Json{{"code", code}});
        EXPECT_EQ(result.value(), failure("notFound", "That isn't a share code.")) << code;
    }
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(Shares, OpenAnswersTheShareAsItCame) {
    const std::string share =
        R"({"code":"S-2345-6789","kind":"profile","name":"Rain","content":{"a":[1,2]},"sharedAt":"2026-12-01",)"
        R"("extra":true})";
    answer_with({200, share});
    auto result = fixture.call("share_open", Json{{"code", kCode}});
    ASSERT_TRUE(result.ok()) << result.error_text();
    EXPECT_EQ(result.value(), Json::parse(share));
}

TEST_F(Shares, DeleteSendsTheKeyAndTakesAGoneShareAsDeleted) {
    answer_with({204, ""});
    auto deleted = fixture.call("share_delete", Json{{"code", kCode}, {"deleteKey", kDeleteKey}});
    ASSERT_TRUE(deleted.ok()) << deleted.error_text();
    EXPECT_EQ(deleted.value(), nullptr);
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "DELETE");
    EXPECT_EQ(seen[0].header("X-Delete-Key"), kDeleteKey);

    answer_with({404, ""});
    auto gone = fixture.call("share_delete", Json{{"code", kCode}, {"deleteKey", kDeleteKey}});
    ASSERT_TRUE(gone.ok()) << gone.error_text();
    EXPECT_EQ(gone.value(), nullptr);

    answer_with({403, R"({"error":{"message":"Wrong key"}})"});
    EXPECT_EQ(fixture.call("share_delete", Json{{"code", kCode}, {"deleteKey", kDeleteKey}}).value(),
              failure("refused", "Wrong key"));
}

TEST_F(Shares, DeleteRefusesCodesAndKeysInAnotherFormWithoutARequest) {
    const std::pair<const char*, std::string> cases[] = {
        {"S-2345-678O", kDeleteKey},
        {"D-2345-6789", kDeleteKey},
        {kCode, "short"},
        {kCode, std::string(129, 'k')},
        {kCode, std::string(kDeleteKey) + "\r\nX-Other: 1"},
    };
    for (const auto& [code, key] : cases) {
        auto result = fixture.call("share_delete", Json{{"code", code}, {"deleteKey", key}});
        EXPECT_EQ(result.value(), failure("failed", "not a code this app made")) << code << " " << key;
    }
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(Shares, AcceptAnAnswerAtTheLimitAndRefuseOneByteMore) {
    const std::size_t limit = 262144;
    std::string prefix = R"({"code":"S-2345-6789","pad":")";
    std::string at_limit = prefix + std::string(limit - prefix.size() - 2, 'p') + R"("})";
    ASSERT_EQ(at_limit.size(), limit);
    answer_with({200, at_limit});
    auto accepted = fixture.call("share_open", Json{{"code", kCode}});
    ASSERT_TRUE(accepted.ok()) << accepted.error_text();
    EXPECT_EQ(accepted.value().at("code"), kCode);

    answer_with({200, prefix + std::string(limit - prefix.size() - 1, 'p') + R"("})"});
    EXPECT_EQ(fixture.call("share_open", Json{{"code", kCode}}).value(),
              failure("failed", "the answer is too large"));
}

TEST(SharesEndpoint, NeedsAnHttpsServer) {
    HttpsTestServer plain(HttpsTestServer::Scheme::Http);
    plain.start();
    const std::pair<std::string, bool> cases[] = {
        {"https://configurator.vektorik.com/configurator/v1", true},
        {plain.url("/v1"), false},  // the loopback exception does not apply to shares
        {"http://localhost:8787/configurator/v1", false},
        {"https://user@configurator.vektorik.com/v1", false},
        {"", false},
    };
    for (const auto& [base, available] : cases) {
        testing::AppFixture fixture;
        fixture.app().state().server.fill(base);
        EXPECT_EQ(fixture.call("shares_available").value(), available) << base;
        if (available) continue;
        EXPECT_EQ(fixture.call("share_open", Json{{"code", kCode}}).value(),
                  failure("failed", "this app has no VKT server for shared codes"))
            << base;
        EXPECT_EQ(
            fixture.call("share_create", Json{{"kind", "profile"}, {"name", "n"}, {"content", 1}}).value(),
            failure("failed", "this app has no VKT server for shared codes"));
    }
    EXPECT_TRUE(plain.seen().empty());
}

TEST(SharesEndpoint, AServerThatCannotBeReachedIsAFailure) {
    testing::AppFixture fixture;
    fixture.app().state().server.fill("https://127.0.0.1:" + std::to_string(HttpsTestServer::closed_port()));
    EXPECT_EQ(fixture.call("share_open", Json{{"code", kCode}}).value(),
              failure("failed", "no connection to the server"));
}

}  // namespace
}  // namespace vkt::services
