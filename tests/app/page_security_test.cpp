// The window's security rules, without a window: which addresses it shows, hands to the desktop or refuses,
// which origins the content security policy lets the page reach, and which embedded file answers a request
// (over the embedder's test files: index.html, assets/app.js, assets/Theme.CSS, assets/logo.svg, empty, ...).
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/page_security/addresses.h"
#include "app/page_security/content_policy.h"
#include "app/page_security/interface_files.h"
#include "core/app_identity.h"

namespace vkt::core::webview {
namespace {

using ::testing::ElementsAre;

TEST(WebOrigin, IsSchemeHostAndPortOfPlainWebAddressesOnly) {
    struct Case {
        const char* url;
        std::optional<std::string> origin;
    };
    const Case cases[] = {
        {"https://vektorik.com", "https://vektorik.com"},
        {"https://Configurator.Vektorik.COM/api/v1?x=1#y", "https://configurator.vektorik.com"},
        {"HTTP://localhost:8443/", "http://localhost:8443"},
        {"https://user:secret@example.test/", "https://example.test"},
        {"http://127.0.0.1:9000/base", "http://127.0.0.1:9000"},
        {"https://[::1]:8443/", "https://[::1]:8443"},
        {"https://xn--bcher-kva.example/", "https://xn--bcher-kva.example"},
        // Not web addresses.
        {"ftp://example.test/", std::nullopt},
        {"ws://localhost:1234/", std::nullopt},
        {"mailto:support@vektorik.com", std::nullopt},
        {"vkt://app/index.html", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"data:text/html,<p>", std::nullopt},
        {"https://", std::nullopt},
        {"//example.test/", std::nullopt},
        {"example.test", std::nullopt},
        {"", std::nullopt},
        // A host that could carry policy syntax, escaped or not, never becomes an origin.
        {"https://a.test;script-src *", std::nullopt},
        {"https://a.test%3Bscript-src%20*/", std::nullopt},
        {"https://a%20b.test/", std::nullopt},
        {"https://a.test'unsafe-inline'/", std::nullopt},
        {"https://a.test,b.test/", std::nullopt},
    };
    for (const auto& example : cases) EXPECT_EQ(web_origin(example.url), example.origin) << example.url;
}

TEST(InterfaceAddress, IsTheInterfacesOriginAndNothingThatStartsLikeIt) {
    for (const char* uri : {"vkt://app", "vkt://app/", "vkt://app/index.html",
                            "vkt://app/dashboard/system?x=1#top", "vkt://app/../../etc/passwd"})
        EXPECT_TRUE(is_interface_address(uri)) << uri;
    for (const char* uri :
         {"vkt://apple/", "vkt://app.evil.test/", "vkt://app@evil.test/", "vkt://app:80/", "vkt://app?x",
          "vkt://app#top", "VKT://APP/", "vkt:/app/", "vkt://", "vkt://other/", "https://app/",
          "http://vkt://app/", " vkt://app/", "about:blank", ""})
        EXPECT_FALSE(is_interface_address(uri)) << uri;
}

TEST(NavigationGuard, ShowsOnlyTheInterfaceAndHandsWebAndMailAddressesToTheDesktop) {
    struct Case {
        const char* uri;
        bool new_window;
        Navigation expected;
    };
    const Case cases[] = {
        {"vkt://app/index.html", false, Navigation::Show},
        {"vkt://app/dashboard", false, Navigation::Show},
        // The program has one window: even the interface's own address opens no second one.
        {"vkt://app/index.html", true, Navigation::Refuse},
        {"https://vektorik.com/download", false, Navigation::OpenOutside},
        {"https://vektorik.com/download", true, Navigation::OpenOutside},
        {"http://localhost:8443/", false, Navigation::OpenOutside},
        {"mailto:support@vektorik.com", false, Navigation::OpenOutside},
        {"MailTo:support@vektorik.com", true, Navigation::OpenOutside},
        {"file:///etc/passwd", false, Navigation::Refuse},
        {"javascript:alert(1)", false, Navigation::Refuse},
        {"data:text/html,<script>alert(1)</script>", false, Navigation::Refuse},
        {"about:blank", false, Navigation::Refuse},
        {"vkt://other/index.html", false, Navigation::Refuse},
        {"vkt://app.evil.test/", false, Navigation::Refuse},
        {"ftp://example.test/", true, Navigation::Refuse},
        {"smb://server/share", false, Navigation::Refuse},
        {"", false, Navigation::Refuse},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(navigation_for(example.uri, example.new_window), example.expected)
            << example.uri << (example.new_window ? " (new window)" : "");
        EXPECT_EQ(opens_outside(example.uri), example.expected == Navigation::OpenOutside) << example.uri;
    }
}

// The policy's directives by name, each with its sources in order.
std::map<std::string, std::vector<std::string>> directives(const std::string& policy) {
    std::map<std::string, std::vector<std::string>> parsed;
    std::istringstream parts(policy);
    for (std::string part; std::getline(parts, part, ';');) {
        std::istringstream words(part);
        std::string name;
        words >> name;
        std::vector<std::string> sources;
        for (std::string source; words >> source;) sources.push_back(source);
        EXPECT_FALSE(parsed.count(name)) << "twice: " << name;
        parsed[name] = sources;
    }
    return parsed;
}

TEST(ContentSecurityPolicy, LetsScriptsComeOnlyFromTheInterfaceItself) {
    auto policy = directives(content_security_policy(std::nullopt));
    EXPECT_THAT(policy["default-src"], ElementsAre("'self'"));
    EXPECT_THAT(policy["script-src"], ElementsAre("'self'"));
    EXPECT_THAT(policy["base-uri"], ElementsAre("'self'"));
    EXPECT_THAT(policy["object-src"], ElementsAre("'none'"));
    EXPECT_THAT(policy["form-action"], ElementsAre("'none'"));
    EXPECT_THAT(policy["frame-ancestors"], ElementsAre("'none'"));
    EXPECT_THAT(policy["img-src"], ElementsAre("'self'", "data:", "blob:"));
}

TEST(ContentSecurityPolicy, LetsThePageConnectToTheMakersOriginsTheConfiguredServerAndThisComputer) {
    const std::vector<std::string> fixed_start{"'self'", "ipc:", *web_origin(kMakerWebSite)};
    const std::vector<std::string> local{"http://localhost:*", "http://127.0.0.1:*", "ws://localhost:*",
                                         "ws://127.0.0.1:*"};
    auto built_in = *web_origin(kServerBaseUrl);
    struct Case {
        std::optional<std::string_view> server;
        std::vector<std::string> added;  // between the built-in origins and the local ones
    };
    const Case cases[] = {
        {std::nullopt, {}},
        {"https://staging.example.test:8443/api/", {"https://staging.example.test:8443"}},
        {"http://[::1]:9443", {"http://[::1]:9443"}},
        {"HTTPS://Staging.Example.TEST/", {"https://staging.example.test"}},
        // Already allowed: named once.
        {kServerBaseUrl, {}},
        {kMakerWebSite, {}},
        {"http://localhost:*", {}},
        // Neither another scheme nor policy syntax gets in.
        {"ftp://example.test/", {}},
        {"https://a.test; script-src *", {}},
        {"https://a.test%3B%20script-src%20*/", {}},
        {"not an address", {}},
    };
    for (const auto& example : cases) {
        auto connect = directives(content_security_policy(example.server))["connect-src"];
        std::vector<std::string> expected = fixed_start;
        if (built_in != expected.back()) expected.push_back(built_in);
        expected.insert(expected.end(), example.added.begin(), example.added.end());
        expected.insert(expected.end(), local.begin(), local.end());
        EXPECT_EQ(connect, expected) << (example.server ? *example.server
                                                        : "(no server from the environment)");
        EXPECT_EQ(directives(content_security_policy(example.server))["script-src"],
                  std::vector<std::string>{"'self'"});
    }
}

TEST(InterfaceFiles, AnswerEachAddressWithItsFileTheEntryPageForARouteOrNothing) {
    struct Case {
        const char* uri;
        const char* file;  // null: no file, the request fails
    };
    const Case cases[] = {
        {"vkt://app", "index.html"},
        {"vkt://app/", "index.html"},
        {"vkt://app/index.html", "index.html"},
        {"vkt://app/assets/app.js", "assets/app.js"},
        {"vkt://app/assets/app.js?v=2#x", "assets/app.js"},
        {"vkt://app//assets/app.js", "assets/app.js"},
        {"vkt://app/assets/nested/data.json", "assets/nested/data.json"},
        {"vkt://app/empty", "empty"},
        // Escapes are decoded before the lookup, as the web view's own loader would.
        {"vkt://app/assets/%61pp.js", "assets/app.js"},
        {"vkt://app/assets%2Fapp.js", "assets/app.js"},
        // Client-side routes are pages of the interface.
        {"vkt://app/dashboard", "index.html"},
        {"vkt://app/dashboard/system/", "index.html"},
        // Unknown files and names that differ in case are missing, not pages.
        {"vkt://app/missing.js", nullptr},
        {"vkt://app/assets/theme.css", nullptr},
        {"vkt://app/INDEX.HTML", nullptr},
        {"vkt://app/index.html.map", nullptr},
        // Dots are resolved as a browser resolves them, and never above the root: the lookup is of exact
        // names in the program, never of a folder on disk.
        {"vkt://app/assets/../index.html", "index.html"},
        {"vkt://app/assets/%2e%2e/index.html", "index.html"},
        {"vkt://app/../assets/app.js", "assets/app.js"},
        {"vkt://app/../../../etc/passwd", "index.html"},
        {"vkt://app/..%2F..%2Fetc%2Fpasswd", "index.html"},
        {"vkt://app/../../../etc/hosts.allow", nullptr},
        // Broken escapes, other hosts and other schemes get nothing.
        {"vkt://app/assets/app%zz.js", nullptr},
        {"vkt://app/%00index.html", nullptr},
        {"vkt://other/index.html", nullptr},
        {"vkt://APP/index.html", nullptr},
        {"vkt://app.evil.test/index.html", nullptr},
        {"https://app/index.html", nullptr},
        {"file:///index.html", nullptr},
        {"", nullptr},
    };
    for (const auto& example : cases) {
        const EmbeddedFile* file = interface_file_for_address(example.uri);
        if (!example.file) {
            EXPECT_EQ(file, nullptr) << example.uri << " gave " << (file ? file->path : "");
        } else {
            ASSERT_NE(file, nullptr) << example.uri;
            EXPECT_EQ(file->path, example.file) << example.uri;
        }
    }
}

TEST(InterfaceFiles, AreServedWithTheTypeOfTheirExtensionAndAPageAsHtml) {
    const std::pair<const char*, std::string_view> cases[] = {
        {"vkt://app/", "text/html; charset=utf-8"},
        {"vkt://app/setup", "text/html; charset=utf-8"},
        {"vkt://app/assets/app.js", "text/javascript; charset=utf-8"},
        {"vkt://app/assets/Theme.CSS", "text/css; charset=utf-8"},
        {"vkt://app/assets/logo.svg", "image/svg+xml; charset=utf-8"},
        {"vkt://app/assets/font.woff2", "font/woff2"},
        {"vkt://app/assets/all-bytes.bin", "application/octet-stream"},
    };
    for (const auto& [uri, type] : cases) {
        const EmbeddedFile* file = interface_file_for_address(uri);
        ASSERT_NE(file, nullptr) << uri;
        EXPECT_EQ(file->mime_type, type) << uri;
    }
}

}  // namespace
}  // namespace vkt::core::webview
