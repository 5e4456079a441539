// The bounded download against real loopback servers: identity, limits, progress, statuses, redirect chains
// through the address check, and transport failures.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/net/http_client.h"
#include "services/net/server.h"
#include "support/https_test_server.h"

namespace vkt::services {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using vkt::testing::HttpsTestServer;

// Holds a handler until the test is done with it, so that a stalled answer never outlives its test.
class Stall {
  public:
    ~Stall() { release(); }
    void release() { released_ = true; }
    void wait() const {
        for (int i = 0; i < 1000 && !released_; ++i) std::this_thread::sleep_for(10ms);
    }

  private:
    std::atomic<bool> released_{false};
};

// A server whose "/stalled" answers nothing until `stall` is released.
void serve_stalled(HttpsTestServer& server, Stall& stall) {
    server.routes().Get("/stalled", [&stall](const httplib::Request&, httplib::Response& response) {
        stall.wait();
        response.set_content("too late", "text/plain");
    });
    server.start();
}

TEST(BoundedDownload, FetchesTheBodyWithTheProgramsIdentity) {
    HttpsTestServer server;
    server.serve("/firmware/catalogue.json", R"({"payload":"x"})", "application/json");
    server.start();

    auto body = bounded_download(server.url("/firmware/catalogue.json"), 10s, 1048576);
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(*body, R"({"payload":"x"})");
    auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].header("User-Agent"), "VKT-Configurator/1.2.3");
}

TEST(BoundedDownload, AcceptsABodyExactlyAtTheLimitAndRefusesOneByteMore) {
    HttpsTestServer server;
    server.serve("/rollout.json", std::string(65536, 'r'));
    server.serve("/empty", "");
    server.start();
    struct Case {
        const char* path;
        std::size_t limit;
        bool ok;
    };
    for (const auto& c :
         {Case{"/rollout.json", 65536, true}, Case{"/rollout.json", 65535, false}, Case{"/empty", 0, true}}) {
        auto body = bounded_download(server.url(c.path), 10s, c.limit);
        EXPECT_EQ(body.has_value(), c.ok) << c.path << " " << c.limit << ": " << body.error();
        if (!c.ok) {
            EXPECT_EQ(body.error(), server.url(c.path) + " sent more than the expected " +
                                        std::to_string(c.limit) + " bytes");
        }
    }
}

TEST(BoundedDownload, TellsProgressAfterEveryPieceUpToTheWholeBody) {
    HttpsTestServer server;
    const std::string piece(4000, 'p');
    server.routes().Get("/image.bin", [&piece](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream",
                                              [&piece, sent = 0](size_t, httplib::DataSink& sink) mutable {
                                                  if (sent++ == 4) {
                                                      sink.done();
                                                      return true;
                                                  }
                                                  std::this_thread::sleep_for(20ms);
                                                  return sink.write(piece.data(), piece.size());
                                              });
    });
    server.start();

    std::vector<std::size_t> told;
    auto body =
        bounded_download(server.url("/image.bin"), 10s, 16000, [&told](std::size_t n) { told.push_back(n); });
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(body->size(), 16000u);
    ASSERT_GE(told.size(), 2u) << "progress comes per piece, not once at the end";
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()) &&
                std::adjacent_find(told.begin(), told.end()) == told.end());
    EXPECT_EQ(told.back(), 16000u);
}

TEST(BoundedDownload, NamesAFailedStatusWithItsReasonPhrase) {
    HttpsTestServer server;
    for (int status : {404, 429, 500, 503}) {
        server.routes().Get("/status/" + std::to_string(status),
                            [status](const httplib::Request&, httplib::Response& response) {
                                response.status = status;
                                response.set_content("refused", "text/plain");
                            });
    }
    server.start();
    struct Case {
        int status;
        const char* text;
    };
    for (const auto& c : {Case{404, "404 Not Found"}, Case{429, "429 Too Many Requests"},
                          Case{500, "500 Internal Server Error"}, Case{503, "503 Service Unavailable"}}) {
        std::string address = server.url("/status/" + std::to_string(c.status));
        auto body = bounded_download(address, 10s, 100);
        ASSERT_FALSE(body);
        EXPECT_EQ(body.error(), address + " answered " + c.text);
    }
}

TEST(StatusText, GivesTheStandardReasonPhraseOrTheNumberAlone) {
    EXPECT_EQ(http::status_text(200), "200 OK");
    EXPECT_EQ(http::status_text(302), "302 Found");
    EXPECT_EQ(http::status_text(308), "308 Permanent Redirect");
    EXPECT_EQ(http::status_text(418), "418 I'm a teapot");
    EXPECT_EQ(http::status_text(599), "599");
}

// Most servers send a small page with a redirect; some send none. Both must be followed alike.
enum class RedirectBody { None, Page };

class Redirects : public ::testing::TestWithParam<RedirectBody> {
  protected:
    // /hop/N answers 302 to /hop/N-1 (a relative Location); /hop/0 answers the body.
    void SetUp() override {
        auto redirect = [page = GetParam() == RedirectBody::Page](httplib::Response& response,
                                                                  const std::string& target) {
            response.status = 302;
            response.set_header("Location", target);
            // Larger than the downloads' byte limit: a redirect's page is never part of the answer.
            if (page)
                response.set_content(
                    "<html><body>Moved to " + target + std::string(4096, ' ') + "</body></html>",
                    "text/html");
        };
        server.routes().Get(R"(/hop/(\d+))",
                            [redirect](const httplib::Request& request, httplib::Response& response) {
                                int n = std::stoi(request.matches[1]);
                                if (n == 0) return response.set_content("arrived", "text/plain");
                                redirect(response, "/hop/" + std::to_string(n - 1));
                            });
        server.routes().Get("/to", [redirect](const httplib::Request& request, httplib::Response& response) {
            redirect(response, request.get_param_value("target"));
        });
        server.start();
        plain.serve("/firmware.bin", "plain loopback");
        plain.start();
    }
    HttpsTestServer server;
    HttpsTestServer plain{HttpsTestServer::Scheme::Http};
};

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAPage, Redirects,
                         ::testing::Values(RedirectBody::None, RedirectBody::Page), [](const auto& test) {
                             return test.param == RedirectBody::Page ? "Page" : "NoBody";
                         });

TEST_P(Redirects, FollowsAChainOfFiveRequests) {
    auto body = bounded_download(server.url("/hop/4"), 10s, 100);
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(*body, "arrived");
    EXPECT_EQ(server.seen().size(), 5u);
}

TEST_P(Redirects, TakesTheFifthRequestsRedirectAsTheFinalAnswer) {
    auto body = bounded_download(server.url("/hop/5"), 10s, 100);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error(), server.url("/hop/5") + " answered 302 Found");
    EXPECT_EQ(server.seen().size(), 5u);
    EXPECT_EQ(server.requests_to("/hop/0"), 0u);
}

TEST_P(Redirects, FollowsOnlyTargetsThatPassTheAddressCheck) {
    // Plain http to this computer is allowed on a hop as it is at the start; so is an absolute target.
    auto local = bounded_download(server.url("/to?target=") + plain.url("/firmware.bin"), 10s, 100);
    ASSERT_TRUE(local) << local.error();
    EXPECT_EQ(*local, "plain loopback");

    for (const char* target : {"http://example.com/firmware.bin", "ftp://example.com/firmware.bin",
                               "https://user:secret@example.com/firmware.bin"}) {
        std::string address = server.url("/to?target=") + target;
        auto body = bounded_download(address, 10s, 100);
        ASSERT_FALSE(body) << target;
        EXPECT_EQ(body.error(), address + " answered 302 Found");
    }
}

TEST(BoundedDownload, RefusesAnAddressThatFailsTheCheckWithoutContactingIt) {
    for (const char* address : {"http://example.com/firmware.bin", "file:///etc/passwd", "catalogue.json"}) {
        auto body = bounded_download(address, 10s, 100);
        ASSERT_FALSE(body);
        EXPECT_EQ(body.error(), std::string("Refusing to download from ") + address + " (HTTPS only)");
    }
}

TEST(BoundedDownload, ReportsTransportFailuresAsCouldNotReach) {
    Stall stall;
    HttpsTestServer server;
    serve_stalled(server, stall);
    HttpsTestServer plain{HttpsTestServer::Scheme::Http};
    plain.serve("/x", "not TLS");
    plain.start();
    HttpsTestServer stranger{HttpsTestServer::Scheme::UntrustedHttps};
    stranger.serve("/x", "from a certificate nobody trusts");
    stranger.start();

    const std::string stalled = server.url("/stalled");
    const std::string closed = "https://127.0.0.1:" + std::to_string(HttpsTestServer::closed_port()) + "/x";
    const std::string not_tls = "https://127.0.0.1:" + std::to_string(plain.port()) + "/x";
    for (const auto& address : {stalled, closed, not_tls, stranger.url("/x")}) {
        auto began = std::chrono::steady_clock::now();
        auto body = bounded_download(address, 500ms, 100);
        ASSERT_FALSE(body) << address;
        EXPECT_THAT(body.error(), StartsWith("Could not reach " + address + ": "));
        EXPECT_GT(body.error().size(), ("Could not reach " + address + ": ").size())
            << "the error's own text";
        // A stall ends at the time limit, not at once. libcurl keeps its own clock, which may fire a fraction
        // of a millisecond before ours has counted the whole limit.
        if (address == stalled) {
            EXPECT_GE(std::chrono::steady_clock::now() - began, 490ms);
        }
    }
    stall.release();
}

TEST(BoundedDownload, AStopWantedWhileTheServerIsSilentEndsTheDownloadAsStopped) {
    Stall stall;
    HttpsTestServer server;
    serve_stalled(server, stall);
    // No byte ever arrives, so only the check made while waiting can see the wish; the time limit is far off.
    std::atomic<bool> stop{false};
    std::thread stopper([&stop] {
        std::this_thread::sleep_for(200ms);
        stop = true;
    });
    DownloadWatch watch;
    watch.stop_wanted = [&stop] { return stop.load(); };
    auto body = bounded_download(server.url("/stalled"), 60s, 100, watch);
    stopper.join();
    stall.release();
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error(), kDownloadStopped);
}

TEST(BoundedDownload, ReportsABodyThatBreaksOff) {
    HttpsTestServer server;
    server.routes().Get("/image.bin", [](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(10000, "application/octet-stream",
                                      [](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset > 0) return false;  // the connection drops half-way
                                          std::string half(5000, 'h');
                                          return sink.write(half.data(), half.size());
                                      });
    });
    server.start();
    auto body = bounded_download(server.url("/image.bin"), 10s, 20000);
    ASSERT_FALSE(body);
    EXPECT_THAT(body.error(), StartsWith("The download from " + server.url("/image.bin") + " broke off: "));
}

}  // namespace
}  // namespace vkt::services
