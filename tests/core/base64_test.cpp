// The strict base64 reader accepts exactly one text per byte string: padding required, no white
// space, no other alphabet, and the unused bits of the last character zero.
#include "core/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vkt::core {
namespace {

struct Case {
    std::string text;
    std::optional<std::string> bytes;  // nothing: refused
};

TEST(StrictBase64, AcceptsOnlyTheCanonicalForm) {
    const std::vector<Case> cases = {
        {"", std::string()},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"+/+/", std::string("\xfb\xff\xbf", 3)},
        {"AAAA", std::string(3, '\0')},
        // Padding is required.
        {"Zg", std::nullopt},
        {"Zm8", std::nullopt},
        // Non-zero unused trailing bits: "Zh==" and "Zm9=" decode to the same bytes as "Zg==" and "Zm8=".
        {"Zh==", std::nullopt},
        {"Zm9=", std::nullopt},
        // Padding only at the very end, at most two characters of it.
        {"Zg==Zg==", std::nullopt},
        {"Z===", std::nullopt},
        {"====", std::nullopt},
        {"Zm=v", std::nullopt},
        // Nothing outside the standard alphabet: no URL-safe letters, no white space.
        {"Zm9-", std::nullopt},
        {"Zm9_", std::nullopt},
        {"Zm9v\n", std::nullopt},
        {"Zm 9v", std::nullopt},
        {std::string("Zm9\0", 4), std::nullopt},
    };
    for (const auto& c : cases) {
        auto decoded = decode_base64_strict(c.text);
        if (!c.bytes) {
            EXPECT_FALSE(decoded.has_value()) << '"' << c.text << '"';
            continue;
        }
        ASSERT_TRUE(decoded.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.bytes) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace vkt::core
