// Version texts: which ones are read, the numbers they hold, and how they order (as numbers, part by part).
#include "core/version.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vkt::core {

// Failures print the version, not its bytes.
void PrintTo(const Version& version, std::ostream* out) {
    *out << version.to_string();
}

namespace {

// One parse input with its expected outcome; the same table also drives is_valid_version, which
// must answer true exactly when a version is expected.
struct ParseCase {
    std::string text;
    std::optional<Version> version;  // nothing: refused
};

// The limit is on digit count, not on value: "00001" reads as 1, but "000001" is refused even
// though it is also 1, and "99999" is the largest part accepted.
TEST(Version, ParsesThreeNumbersOfOneToFiveDigits) {
    const std::vector<ParseCase> cases = {
        {"1.2.3", Version{1, 2, 3}},
        {"0.0.0", Version{0, 0, 0}},
        {"1.02.0", Version{1, 2, 0}},  // leading zeros are allowed and read as numbers
        {"00001.0.0", Version{1, 0, 0}},
        {"99999.99999.99999", Version{99999, 99999, 99999}},
        {"1.10.0", Version{1, 10, 0}},
        // The number of parts.
        {"", std::nullopt},
        {"1", std::nullopt},
        {"1.2", std::nullopt},
        {"1.2.3.4", std::nullopt},
        // Empty parts and stray full stops.
        {"1..3", std::nullopt},
        {".1.2.3", std::nullopt},
        {"1.2.3.", std::nullopt},
        {"1.2.", std::nullopt},
        // Six digits is one too many, whatever the value.
        {"100000.0.0", std::nullopt},
        {"000001.0.0", std::nullopt},
        // Decimal digits only: no signs, spaces, letters, suffixes or other digits.
        {"-1.2.3", std::nullopt},
        {"+1.2.3", std::nullopt},
        {"1.-2.3", std::nullopt},
        {" 1.2.3", std::nullopt},
        {"1.2.3 ", std::nullopt},
        {"1.2.3\n", std::nullopt},
        {"v1.2.3", std::nullopt},
        {"1.2.3-beta", std::nullopt},
        {"1.2.3+build", std::nullopt},
        {"1.2.x", std::nullopt},
        {"0x1.2.3", std::nullopt},
        {"1.2.\xd9\xa3", std::nullopt},  // ARABIC-INDIC DIGIT THREE
        {std::string("1.2.3\0", 6), std::nullopt},
    };
    // Each text is checked twice, so parse and is_valid_version cannot disagree on any input in
    // the table.
    for (const auto& c : cases) {
        EXPECT_EQ(Version::parse(c.text), c.version) << '"' << c.text << '"';
        EXPECT_EQ(is_valid_version(c.text), c.version.has_value()) << '"' << c.text << '"';
    }
}

// parse_major_minor wants exactly two parts and fixes patch at zero, so "01.10" gives 1.10.0 while
// "1.3.0", which parse accepts, is refused here.
TEST(Version, ParsesMajorMinorAsTwoNumbersWithPatchZero) {
    const std::vector<ParseCase> cases = {
        {"1.0", Version{1, 0, 0}},    {"1.3", Version{1, 3, 0}},
        {"01.10", Version{1, 10, 0}}, {"99999.99999", Version{99999, 99999, 0}},
        {"1", std::nullopt},          {"1.3.0", std::nullopt},
        {"1.", std::nullopt},         {".3", std::nullopt},
        {"1.300000", std::nullopt},   {"1.3a", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Version::parse_major_minor(c.text), c.version) << '"' << c.text << '"';
}

// to_string prints the stored numbers in plain decimal, so a parsed "01.002.0000" comes back as
// "1.2.0" and the padding is lost.
TEST(Version, PrintsWithoutLeadingZeros) {
    EXPECT_EQ((Version{1, 2, 3}).to_string(), "1.2.3");
    EXPECT_EQ(Version::parse("01.002.0000")->to_string(), "1.2.0");
    EXPECT_EQ((Version{255, 255, 65535}).to_string(), "255.255.65535");
}

// A pair where older must sort strictly before newer.
struct OrderCase {
    std::string older;
    std::string newer;
};

TEST(Version, OrdersPartByPartAsNumbers) {
    const std::vector<OrderCase> cases = {
        {"1.2.3", "1.2.4"},    {"1.2.9", "1.3.0"}, {"1.9.9", "2.0.0"},
        {"1.9.0", "1.10.0"},  // not as text, where "1.10.0" sorts first
        {"1.2.10", "1.2.100"}, {"0.9.0", "1.0.0"}, {"9.99999.99999", "10.0.0"},
    };
    // Each pair goes through operator<, is_newer_version in both directions and compare_versions
    // in both directions, so all three entry points must agree and stay strict.
    for (const auto& c : cases) {
        EXPECT_LT(*Version::parse(c.older), *Version::parse(c.newer)) << c.older << " < " << c.newer;
        // is_newer_version takes the candidate first and the version it is compared against
        // second.
        EXPECT_TRUE(is_newer_version(c.newer, c.older)) << c.newer << " > " << c.older;
        EXPECT_FALSE(is_newer_version(c.older, c.newer)) << c.older << " > " << c.newer;
        EXPECT_EQ(compare_versions(c.older, c.newer), std::strong_ordering::less)
            << c.older << ", " << c.newer;
        EXPECT_EQ(compare_versions(c.newer, c.older), std::strong_ordering::greater)
            << c.newer << ", " << c.older;
    }
}

// Comparison works on the parsed numbers, so "1.02.0" and "1.2.0" are equal and neither counts as
// newer than the other.
TEST(Version, EqualNumbersAreEqualWhateverTheLeadingZeros) {
    EXPECT_EQ(compare_versions("1.02.0", "1.2.0"), std::strong_ordering::equal);
    EXPECT_EQ(compare_versions("1.2.0", "1.2.0"), std::strong_ordering::equal);
    EXPECT_FALSE(is_newer_version("1.02.0", "1.2.0"));
    EXPECT_FALSE(is_newer_version("1.2.0", "1.02.0"));
}

// An unreadable text is never newer and never older than a valid one by is_newer_version, while
// compare_versions puts it below every valid version, even "0.0.0".
TEST(Version, AnInvalidTextIsNeverNewerAndSortsFirst) {
    // The two-part "1.2" counts as invalid here, unlike in parse_major_minor.
    for (const char* invalid : {"", "1.2", "2.0.0-rc1", "latest"}) {
        EXPECT_FALSE(is_newer_version(invalid, "0.0.0")) << invalid;
        EXPECT_FALSE(is_newer_version("9.9.9", invalid)) << invalid;
        EXPECT_EQ(compare_versions(invalid, "0.0.0"), std::strong_ordering::less) << invalid;
        EXPECT_EQ(compare_versions("0.0.0", invalid), std::strong_ordering::greater) << invalid;
        // Two invalid texts compare equal to each other; "x" is invalid too.
        EXPECT_EQ(compare_versions(invalid, "x"), std::strong_ordering::equal) << invalid;
    }
}

}  // namespace
}  // namespace vkt::core
