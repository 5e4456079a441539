// The service exchange against real loopback servers: what it sends, what it hands back, the two flavours'
// limits and failure wording, and the Retry-After reading.
#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/net/service_exchange.h"
#include "support/https_test_server.h"

namespace vkt::services {
namespace {

using namespace std::chrono_literals;
using vkt::testing::HttpsTestServer;

TEST(ServiceExchange, SendsTheRequestAndHandsBackStatusBodyAndRetryHint) {
    HttpsTestServer server;
    std::string received_body;
    std::string received_key;
    std::string received_type;
    server.routes().Post("/support/uploads",
                         [&](const httplib::Request& request, httplib::Response& response) {
                             received_body = request.body;
                             received_key = request.get_header_value("X-VKT-Delete-Key");
                             received_type = request.get_header_value("Content-Type");
                             response.status = 429;
                             response.set_header("Retry-After", "120");
                             response.set_content(R"({"error":{"message":"slow down"}})", "application/json");
                         });
    server.routes().Delete("/shares/S-2345-6789", [](const httplib::Request&, httplib::Response& response) {
        response.status = 204;
    });
    server.start();

    auto answer =
        service_exchange({"POST",
                          server.url("/support/uploads"),
                          {{"Content-Type", "application/json"}, {"X-VKT-Delete-Key", "abc_DEF-1234567890"}},
                          std::string(R"({"message":"help"})")},
                         ServiceFlavour::Support);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->status, 429);
    EXPECT_EQ(answer->body, R"({"error":{"message":"slow down"}})");
    EXPECT_EQ(answer->retry_after, 120u);
    EXPECT_EQ(received_body, R"({"message":"help"})");
    EXPECT_EQ(received_key, "abc_DEF-1234567890");
    EXPECT_EQ(received_type, "application/json");
    EXPECT_EQ(server.seen()[0].header("User-Agent"), "VKT-Configurator/1.2.3");

    auto deleted = service_exchange({"DELETE", server.url("/shares/S-2345-6789"), {}, std::nullopt},
                                    ServiceFlavour::Shares);
    ASSERT_TRUE(deleted) << deleted.error();
    EXPECT_EQ(deleted->status, 204);
    EXPECT_EQ(deleted->retry_after, std::nullopt);
    EXPECT_EQ(server.seen()[1].method, "DELETE");
}

TEST(ServiceExchange, FollowsNoRedirect) {
    HttpsTestServer server;
    server.routes().Get("/shares/S-2345-6789",
                        [&server](const httplib::Request&, httplib::Response& response) {
                            response.status = 307;
                            response.set_header("Location", server.url("/elsewhere"));
                        });
    server.serve("/elsewhere", "moved");
    server.start();
    auto answer = service_exchange({"GET", server.url("/shares/S-2345-6789"), {}, std::nullopt},
                                   ServiceFlavour::Shares);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->status, 307);
    EXPECT_EQ(server.requests_to("/elsewhere"), 0u);
}

TEST(ServiceExchange, SupportHandsBackTextWithInvalidUtf8ReplacedSharesTheBytes) {
    HttpsTestServer server;
    server.serve("/answer", "ok \xff caf\xc3\xa9");
    server.start();
    auto support =
        service_exchange({"GET", server.url("/answer"), {}, std::nullopt}, ServiceFlavour::Support);
    auto shares = service_exchange({"GET", server.url("/answer"), {}, std::nullopt}, ServiceFlavour::Shares);
    ASSERT_TRUE(support && shares);
    EXPECT_EQ(support->body, "ok \xEF\xBF\xBD caf\xc3\xa9");
    EXPECT_EQ(shares->body, "ok \xff caf\xc3\xa9");
}

TEST(ServiceExchange, AcceptsAnAnswerExactlyAtTheFlavoursLimitAndRefusesOneByteMore) {
    HttpsTestServer server;
    for (std::size_t size : {65536u, 65537u, 262144u, 262145u})
        server.serve("/body/" + std::to_string(size), std::string(size, 'b'));
    server.start();
    struct Case {
        ServiceFlavour flavour;
        std::size_t size;
        bool ok;
    };
    for (const auto& c :
         {Case{ServiceFlavour::Support, 65536, true}, Case{ServiceFlavour::Support, 65537, false},
          Case{ServiceFlavour::Shares, 262144, true}, Case{ServiceFlavour::Shares, 262145, false}}) {
        auto answer = service_exchange(
            {"GET", server.url("/body/" + std::to_string(c.size)), {}, std::nullopt}, c.flavour);
        ASSERT_EQ(answer.has_value(), c.ok) << c.size;
        if (c.ok) {
            EXPECT_EQ(answer->body.size(), c.size);
        } else {
            EXPECT_EQ(answer.error(), "the answer is too large");
        }
    }
}

TEST(ServiceExchange, WordsTransportFailuresAsTheFlavourSays) {
    std::atomic<bool> released{false};
    HttpsTestServer server;
    server.routes().Get("/stalled", [&released](const httplib::Request&, httplib::Response& response) {
        for (int i = 0; i < 1000 && !released; ++i) std::this_thread::sleep_for(10ms);
        response.set_content("too late", "text/plain");
    });
    server.routes().Get("/broken", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(10000, "text/plain",
                                      [](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset > 0) return false;
                                          return sink.write("half", 4);
                                      });
    });
    server.start();
    HttpsTestServer plain{HttpsTestServer::Scheme::Http};
    plain.serve("/x", "not TLS");
    plain.start();

    const std::string closed = "https://127.0.0.1:" + std::to_string(HttpsTestServer::closed_port()) + "/x";
    const std::string not_tls = "https://127.0.0.1:" + std::to_string(plain.port()) + "/x";
    struct Case {
        ServiceFlavour flavour;
        std::string address;
        std::string message;  // empty: the transport error's own text
    };
    const Case cases[] = {
        {ServiceFlavour::Support, server.url("/stalled"), "no answer within 60 s"},
        {ServiceFlavour::Shares, server.url("/stalled"), "no answer within 15 s"},
        {ServiceFlavour::Support, closed, "no connection to the VKT server"},
        {ServiceFlavour::Shares, closed, "no connection to the server"},
        {ServiceFlavour::Support, not_tls, ""},
        {ServiceFlavour::Shares, not_tls, "no connection to the server"},
        {ServiceFlavour::Support, server.url("/broken"), "the answer broke off"},
        {ServiceFlavour::Shares, server.url("/broken"), "the answer broke off"},
    };
    for (const auto& c : cases) {
        // The flavour's own wording with a short limit, so that a stall costs half a second, not a minute.
        ExchangeRules rules = exchange_rules(c.flavour);
        rules.overall_limit = 500ms;
        auto answer = service_exchange({"GET", c.address, {}, std::nullopt}, rules);
        ASSERT_FALSE(answer) << c.address;
        if (c.message.empty()) {
            EXPECT_FALSE(answer.error().empty());
            EXPECT_THAT(answer.error(), ::testing::Not(::testing::StartsWith("no ")));
        } else {
            EXPECT_EQ(answer.error(), c.message) << c.address;
        }
    }
    released = true;
}

TEST(RetryAfter, CountsOnlyAPlainWholeNumberOfSeconds) {
    struct Case {
        std::string value;
        std::optional<std::uint64_t> seconds;
    };
    const Case cases[] = {
        {"120", 120},
        {"+5", 5},
        {" 7\t", 7},
        {"0", 0},
        {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"-1", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"3 0", std::nullopt},
        {"++5", std::nullopt},
        {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
        {std::string("12\x01", 3), std::nullopt},
        {std::string("12\x7f", 3), std::nullopt},
        {"12\xc3\xa9", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(retry_after_seconds(c.value), c.seconds) << "'" << c.value << "'";
}

TEST(Utf8Lossy, ReplacesEachBrokenSequenceOnce) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain ascii", "plain ascii"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xff", r},
        {"a\xc3", "a" + r},
        {"\xe2\x82"
         "A",
         r + "A"},
        {"\xc0\xaf", r + r},                  // overlong
        {"\xed\xa0\x80", r + r + r},          // a surrogate
        {"\xf4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xf0\x9f\x98", r},
    };
    for (const auto& c : cases) EXPECT_EQ(core::utf8_lossy(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace vkt::services
