// Web addresses through libcurl's reader: what parses, the parts the address check looks at, redirect
// targets resolved against the address that sent them, and paths joined to a server's base address.
#include "services/net/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vkt::services {
namespace {

struct PartsCase {
    std::string text;
    std::string scheme;
    std::string host;
    std::optional<std::string> user;
    std::optional<std::string> password;
};

TEST(Url, ReadsThePartsTheAddressCheckLooksAt) {
    const std::vector<PartsCase> cases = {
        {"https://example.com/a/b?c=d", "https", "example.com", std::nullopt, std::nullopt},
        {"HTTPS://example.com/", "https", "example.com", std::nullopt, std::nullopt},
        {"http://127.0.0.1:8080/x", "http", "127.0.0.1", std::nullopt, std::nullopt},
        {"http://[::1]:8080/x", "http", "[::1]", std::nullopt, std::nullopt},
        {"https://someone@example.com/", "https", "example.com", "someone", std::nullopt},
        {"https://someone:secret@example.com/", "https", "example.com", "someone", "secret"},
        // Any scheme parses; whether it may be used is the caller's rule.
        {"ftp://example.com/file", "ftp", "example.com", std::nullopt, std::nullopt},
        {"vkt-unknown://example.com/", "vkt-unknown", "example.com", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto url = Url::parse(c.text);
        ASSERT_TRUE(url) << c.text << ": " << url.error();
        EXPECT_EQ(url->scheme(), c.scheme) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->user(), c.user) << c.text;
        EXPECT_EQ(url->password(), c.password) << c.text;
    }
}

TEST(Url, RefusesWhatIsNotAnAbsoluteAddress) {
    for (const std::string text :
         {"", "example.com/path", "/firmware/catalogue.json", "https://", "not an address"}) {
        auto url = Url::parse(text);
        ASSERT_FALSE(url) << '"' << text << '"';
        EXPECT_FALSE(url.error().empty()) << '"' << text << '"';
    }
}

TEST(Url, RefusesANulThatWouldHideTheRestOfTheAddress) {
    // libcurl would read "https://example.com" alone and the check would pass an address that is not the one
    // given.
    using namespace std::string_literals;
    auto url = Url::parse("https://example.com\0@elsewhere.example/"s);
    ASSERT_FALSE(url);
    EXPECT_EQ(url.error(), "NUL character in the URL");
}

struct ResolveCase {
    std::string target;
    std::optional<std::string> resolved;  // nothing: refused
};

TEST(Url, ResolvesARedirectTargetAgainstTheAddressThatSentIt) {
    auto base = Url::parse("https://example.com/dir/file.json?q=1");
    ASSERT_TRUE(base) << base.error();
    const std::vector<ResolveCase> cases = {
        {"https://other.example/x", "https://other.example/x"},
        {"http://127.0.0.1/x", "http://127.0.0.1/x"},
        {"/top", "https://example.com/top"},
        {"sibling.json", "https://example.com/dir/sibling.json"},
        {"../up.json", "https://example.com/up.json"},
        {"//cdn.example/x", "https://cdn.example/x"},
        {"?p=2", "https://example.com/dir/file.json?p=2"},
        {std::string("/a\0b", 4), std::nullopt},
    };
    for (const auto& c : cases) {
        auto resolved = base->resolve(c.target);
        if (!c.resolved) {
            EXPECT_FALSE(resolved) << c.target;
            continue;
        }
        ASSERT_TRUE(resolved) << c.target << ": " << resolved.error();
        EXPECT_EQ(resolved->text(), *c.resolved) << c.target;
    }
    // The base itself is left as it was.
    EXPECT_EQ(base->text(), "https://example.com/dir/file.json?q=1");
}

TEST(Url, ACopyIsIndependentOfTheOriginal) {
    auto original = Url::parse("https://example.com/a");
    ASSERT_TRUE(original);
    Url copy = *original;
    auto moved_on = copy.resolve("/b");
    ASSERT_TRUE(moved_on);
    EXPECT_EQ(copy.text(), "https://example.com/a");
    EXPECT_EQ(original->text(), "https://example.com/a");
    Url empty;
    EXPECT_EQ(empty.text(), "");
    EXPECT_EQ(empty.scheme(), "");
}

struct JoinCase {
    std::string base;
    std::string path;
    std::string joined;
};

TEST(Url, JoinsAPathUnderTheServersBaseAddress) {
    const std::vector<JoinCase> cases = {
        {"https://example.com", "/firmware/catalogue.json", "https://example.com/firmware/catalogue.json"},
        {"https://127.0.0.1:8443", "/notices", "https://127.0.0.1:8443/notices"},
        {"http://localhost:9000", "/support/uploads/ABCD-1234",
         "http://localhost:9000/support/uploads/ABCD-1234"},
        // A server under a path keeps it.
        {"https://example.com/vkt", "/rollout.json", "https://example.com/vkt/rollout.json"},
        {"https://example.com/vkt/", "/rollout.json", "https://example.com/vkt/rollout.json"},
        // The path goes into the path, not after a query.
        {"https://example.com/vkt?key=1", "/notices", "https://example.com/vkt/notices?key=1"},
        // Not an address: joined as text, for the address check to refuse as a whole.
        {"not an address", "/notices", "not an address/notices"},
        {"", "/notices", "/notices"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(address_with_path(c.base, c.path), c.joined) << c.base << " + " << c.path;
}

}  // namespace
}  // namespace vkt::services
