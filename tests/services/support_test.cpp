// Support diagnostics through the command host against a real HTTPS server on loopback: the size limit
// before and after the installation id, the JSON object check, the endpoint rule, the service reply and the
// log lines; support codes and delete keys in another form never reach the server.
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>

#include "services/support/support.h"
#include "support/app_fixture.h"
#include "support/https_test_server.h"
#include "support/log_capture.h"

namespace vkt::services {
namespace {

using vkt::testing::HttpsTestServer;

constexpr const char* kCode = "D-2345-6789";
constexpr const char* kDeleteKey = "9EvYdvdsqMdTfCiFUcSft6DDLQq-4lTe";

// A compact JSON object of exactly `size` bytes.
std::string object_of_size(std::size_t size) {
    std::string prefix = R"({"message":")";
    return prefix + std::string(size - prefix.size() - 2, 'm') + R"("})";
}

class Support : public ::testing::Test {
  protected:
    testing::LogCapture log;
    testing::AppFixture fixture;
    HttpsTestServer server;
    std::mutex mutex;
    int status = 201;
    std::optional<std::string> retry_after;
    std::string answer_body =
        R"({"code":"D-2345-6789","deleteKey":"k","deleteAfter":"2027-03-01T00:00:00Z"})";
    std::string received_body;

    void SetUp() override {
        auto answer = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex);
            received_body = request.body;
            response.status = status;
            if (retry_after) response.set_header("Retry-After", *retry_after);
            response.set_content(answer_body, "application/json");
        };
        server.routes().Post("/v1/support/uploads", answer);
        server.routes().Delete("/v1/support/uploads/D-2345-6789", answer);
        server.start();
        fixture.app().state().server.fill(server.url("/v1"));
    }

    void answer_with(int answer_status, std::string body, std::optional<std::string> retry = std::nullopt) {
        std::lock_guard lock(mutex);
        status = answer_status;
        answer_body = std::move(body);
        retry_after = std::move(retry);
    }

    core::CommandResult send(const std::string& body) {
        return fixture.call("support_send", Json{{"body", body}});
    }
};

TEST_F(Support, SendsTheDiagnosticsAndAnswersTheServiceReply) {
    auto result = send(R"({"versions":{"os":"linux"},"message":"Brake feels soft"})");
    ASSERT_TRUE(result.ok()) << result.error_text();
    EXPECT_EQ(result.value(), (Json{{"status", 201}, {"body", answer_body}, {"retryAfter", nullptr}}));
    EXPECT_EQ(received_body, R"({"versions":{"os":"linux"},"message":"Brake feels soft"})");
    EXPECT_EQ(server.seen().at(0).header("Content-Type"), "application/json");
    EXPECT_NE(log.text().find("[vkt_configurator_lib::support][INFO] Diagnostics sent"), std::string::npos);
}

TEST_F(Support, ARefusalIsTheReplyNotAnError) {
    answer_with(429, R"({"error":{"message":"Later"}})", "120");
    auto result = send("{}");
    ASSERT_TRUE(result.ok()) << result.error_text();
    EXPECT_EQ(result.value(),
              (Json{{"status", 429}, {"body", R"({"error":{"message":"Later"}})"}, {"retryAfter", 120}}));
    EXPECT_NE(log.text().find(
                  "[vkt_configurator_lib::support][WARN] Diagnostics not sent: the server answered 429"),
              std::string::npos);

    answer_with(503, "\xFF down");
    auto replaced = send("{}");
    EXPECT_EQ(replaced.value().at("body"), "\xEF\xBF\xBD down");
}

TEST_F(Support, TheCallersInstallationIdIsNotSentWithoutConsent) {
    ASSERT_TRUE(send(R"({"installId":"0f0e0d0c-0b0a-4908-8706-050403020100","message":"hi"})").ok());
    EXPECT_EQ(received_body, R"({"message":"hi"})");
}

TEST_F(Support, SendsABodyAtTheLimitAndRefusesOneByteMoreBeforeAnyRequest) {
    ASSERT_TRUE(send(object_of_size(kDiagnosticsLimitBytes)).ok());
    EXPECT_EQ(received_body.size(), 2621440u);

    auto refused = send(object_of_size(kDiagnosticsLimitBytes + 1));
    EXPECT_EQ(refused.error_text(), "the diagnostics are over 2621440 bytes");
    EXPECT_EQ(server.seen().size(), 1u);
}

TEST_F(Support, RefusesWhatIsNotAJsonObjectBeforeAnyRequest) {
    EXPECT_EQ(send(R"([{"message":"hi"}])").error_text(), "the diagnostics aren't a JSON object");
    EXPECT_EQ(send(R"("text")").error_text(), "the diagnostics aren't a JSON object");
    auto broken = send(R"({"message": )");
    EXPECT_TRUE(broken.error_text().starts_with("the diagnostics aren't valid JSON: "))
        << broken.error_text();
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(Support, ATransportFailureIsTheErrorAndAWarning) {
    testing::AppFixture unreachable;
    unreachable.app().state().server.fill("https://127.0.0.1:" +
                                          std::to_string(HttpsTestServer::closed_port()));
    auto result = unreachable.call("support_send", Json{{"body", "{}"}});
    EXPECT_EQ(result.error_text(), "no connection to the VKT server");
    EXPECT_NE(log.text().find("[WARN] Diagnostics not sent: no connection to the VKT server"),
              std::string::npos);
}

TEST_F(Support, DeleteSendsTheKeyAndAnswersWhateverTheServiceSays) {
    answer_with(204, "");
    auto deleted = fixture.call("support_delete", Json{{"code", kCode}, {"deleteKey", kDeleteKey}});
    ASSERT_TRUE(deleted.ok()) << deleted.error_text();
    EXPECT_EQ(deleted.value(), (Json{{"status", 204}, {"body", ""}, {"retryAfter", nullptr}}));
    EXPECT_EQ(server.seen().at(0).method, "DELETE");
    EXPECT_EQ(server.seen().at(0).header("X-VKT-Delete-Key"), kDeleteKey);

    answer_with(404, R"({"error":{"message":"gone"}})");
    auto gone = fixture.call("support_delete", Json{{"code", kCode}, {"deleteKey", kDeleteKey}});
    ASSERT_TRUE(gone.ok()) << gone.error_text();
    EXPECT_EQ(gone.value().at("status"), 404);
}

TEST_F(Support, DeleteRefusesWhatIsNotASupportCodeOrKeyBeforeAnyRequest) {
    for (const char* code : {"d-2345-6789", "S-2345-6789", "D-2345-678O", "D-2345-6789/../x"}) {
        auto result = fixture.call("support_delete", Json{{"code", code}, {"deleteKey", kDeleteKey}});
        EXPECT_EQ(result.error_text(), std::string(code) + " isn't a support code");
    }
    auto injected = fixture.call("support_delete", Json{{"code", kCode}, {"deleteKey", "key\r\nX-Other: 1"}});
    EXPECT_EQ(injected.error_text(),
              "That delete key can't be sent: it must be 1 to 1024 visible ASCII characters");
    EXPECT_TRUE(server.seen().empty());
}

TEST(SupportEndpoint, NeedsAServerAddressThatPassesTheCheck) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "no VKT server is configured"},
        {"http://configurator.example.com/v1",
         "not sending to http://configurator.example.com/v1 (HTTPS only)"},
        {"ftp://127.0.0.1/v1", "not sending to ftp://127.0.0.1/v1 (HTTPS only)"},
    };
    for (const auto& [base, message] : cases) {
        testing::AppFixture fixture;
        fixture.app().state().server.fill(base);
        EXPECT_EQ(fixture.call("support_send", Json{{"body", "{}"}}).error_text(), message) << base;
        EXPECT_EQ(
            fixture.call("support_delete", Json{{"code", kCode}, {"deleteKey", kDeleteKey}}).error_text(),
            message)
            << base;
    }
    testing::AppFixture fixture;
    EXPECT_EQ(fixture.call("support_status").value(), (Json{{"available", true}}));
}

TEST(SupportUpload, IsLimitedBeforeAndAfterTheInstallationIdIsPutIn) {
    const std::string id = "0f0e0d0c-0b0a-4908-8706-050403020100";
    auto replaced = prepared_diagnostics(R"({"installId":"from the page","message":"hi"})", id);
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_EQ(*replaced, R"({"message":"hi","installId":")" + id + R"("})");

    // At the limit as written, over it once the id is added.
    auto over_after = prepared_diagnostics(object_of_size(kDiagnosticsLimitBytes), id);
    EXPECT_EQ(over_after.error(), "the diagnostics are over 2621440 bytes");
    // Written as "1e9" a number grows when written again ("1000000000.0").
    std::string head = R"({"n":[1e9,1e9],"pad":")";
    std::string grows = head + std::string(kDiagnosticsLimitBytes - head.size() - 2, 'p') + R"("})";
    ASSERT_EQ(grows.size(), kDiagnosticsLimitBytes);
    EXPECT_EQ(prepared_diagnostics(grows, std::nullopt).error(), "the diagnostics are over 2621440 bytes");
}

}  // namespace
}  // namespace vkt::services
