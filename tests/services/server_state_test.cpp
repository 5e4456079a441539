// Where the server is: the address check, the record filled at start-up and its log line, and `server_info`
// waiting for the setup step.
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "services/net/server.h"
#include "support/app_fixture.h"
#include "support/log_capture.h"

namespace vkt::services {
namespace {

using namespace std::chrono_literals;

TEST(AddressCheck, AllowsHttpsAndPlainHttpOnThisComputerOnly) {
    struct Case {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        {"https://configurator.vektorik.com/configurator/v1/notices", true},
        {"HTTPS://Configurator.Vektorik.com/x", true},
        {"https://127.0.0.1:8443/firmware/catalogue.json", true},
        {"http://localhost:8080/configurator/v1", true},
        {"http://LOCALHOST/x", true},
        {"http://127.0.0.1:9/configurator/v1", true},
        {"http://[::1]:8080/x", true},
        {"http://example.com/firmware.bin", false},
        {"http://127.0.0.2/x", false},
        {"http://localhost.example.com/x", false},
        {"http://[::2]/x", false},
        {"https://user@example.com/x", false},
        {"https://user:secret@example.com/x", false},
        {"https://:secret@example.com/x", false},
        {"http://user@localhost/x", false},
        {"ftp://example.com/firmware.bin", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ws://localhost/x", false},
        {"example.com/firmware.bin", false},
        {"/configurator/v1/notices", false},
        {"https://", false},
        {"", false},
        {"not an address", false},
    };
    for (const auto& c : cases) EXPECT_EQ(address_allowed(c.address), c.allowed) << c.address;
}

TEST(ServerState, StoresTheBaseAddressWithoutTrailingSlashesOrNoServer) {
    struct Case {
        const char* base;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {"https://configurator.vektorik.com/configurator/v1",
         "https://configurator.vektorik.com/configurator/v1"},
        {"https://configurator.vektorik.com/configurator/v1/",
         "https://configurator.vektorik.com/configurator/v1"},
        {" https://a.example/v1/// \n", "https://a.example/v1"},
        {"", std::nullopt},
        {"  \t ", std::nullopt},
    };
    for (const auto& c : cases) {
        ServerState state;
        EXPECT_FALSE(state.info()) << "empty until filled";
        state.fill(c.base);
        auto info = state.info();
        ASSERT_TRUE(info) << c.base;
        EXPECT_EQ(info->url, c.url) << c.base;
        EXPECT_EQ(state.address(), c.url) << c.base;
        EXPECT_EQ(info->kind, c.url ? "remote" : "none");
        EXPECT_EQ(info->problem, c.url
                                     ? std::nullopt
                                     : std::optional<std::string>("This build has no VKT server configured"));
    }
}

TEST(ServerState, IsFilledOnceAndLogsTheRecordWithItsSource) {
    vkt::testing::LogCapture capture;
    ServerState state;
    state.fill(ConfiguredServer{"http://127.0.0.1:9/configurator/v1", true});
    state.fill("https://other.example/v1");
    EXPECT_EQ(state.address(), "http://127.0.0.1:9/configurator/v1");

    ServerState none;
    none.fill("");
    EXPECT_THAT(
        capture.text(),
        ::testing::AllOf(
            ::testing::HasSubstr("[vkt_configurator_lib::server][INFO] VKT server: ServerInfo { url: "
                                 "Some(\"http://127.0.0.1:9/configurator/v1\"), kind: \"remote\", problem: "
                                 "None } (set by VKT_SERVER_URL)\n"),
            ::testing::HasSubstr("VKT server: ServerInfo { url: None, kind: \"none\", problem: Some(\"This "
                                 "build has no VKT server configured\") }\n"),
            ::testing::Not(::testing::HasSubstr("other.example"))));
}

TEST(ServerState, TheEnvironmentReplacesTheBuiltInAddress) {
    unsetenv("VKT_SERVER_URL");
    auto built_in = configured_server();
    EXPECT_FALSE(built_in.from_environment);
    EXPECT_FALSE(built_in.base_address.ends_with("/"));

    setenv("VKT_SERVER_URL", " http://127.0.0.1:9/configurator/v1/ ", 1);
    auto replaced = configured_server();
    unsetenv("VKT_SERVER_URL");
    EXPECT_TRUE(replaced.from_environment);
    EXPECT_EQ(replaced.base_address, "http://127.0.0.1:9/configurator/v1");
}

TEST(ServerInfoCommand, WaitsForTheSetupStepAndAnswersAsSoonAsTheRecordIsThere) {
    vkt::testing::AppFixture fixture;
    auto answer = fixture.call_async("server_info");
    EXPECT_EQ(answer.wait_for(200ms), std::future_status::timeout) << "answered before the state was filled";

    fixture.app().state().server.fill("https://configurator.vektorik.com/configurator/v1/");
    ASSERT_EQ(answer.wait_for(1s), std::future_status::ready);
    auto result = answer.get();
    ASSERT_TRUE(result.ok()) << result.error_text();
    EXPECT_EQ(
        result.value().dump(),
        R"({"url":"https://configurator.vektorik.com/configurator/v1","kind":"remote","problem":null})");
}

TEST(ServerInfoCommand, AnswersNoServerWithAllThreeMembers) {
    vkt::testing::AppFixture fixture;
    fixture.app().state().server.fill("");
    auto result = fixture.call("server_info");
    ASSERT_TRUE(result.ok()) << result.error_text();
    EXPECT_EQ(result.value().dump(),
              R"({"url":null,"kind":"none","problem":"This build has no VKT server configured"})");
}

TEST(ServerInfoCommand, GivesUpWhenTheServerNeverStarts) {
    ServerState state;
    auto began = std::chrono::steady_clock::now();
    auto info = state.wait_for_info(300ms);
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error(), "The built-in server is still starting");
    EXPECT_GE(std::chrono::steady_clock::now() - began, 300ms);
}

TEST(ServerInfoCommand, DoesNotHoldTheLockWhileWaiting) {
    ServerState state;
    auto waiting = std::async(std::launch::async, [&state] { return state.wait_for_info(5s); });
    std::this_thread::sleep_for(120ms);
    // A waiter that held the lock would keep this fill out until it had given up with an error.
    state.fill("https://a.example/v1");
    auto info = waiting.get();
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->url, "https://a.example/v1");
}

}  // namespace
}  // namespace vkt::services
