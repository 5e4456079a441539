// JSON from outside the program: the parser's own messages, and the nesting limit that every such document
// meets before anything copies or writes it (both recurse once per level).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/json_file.h"
#include "core/json_parse.h"
#include "core/strict_json.h"
#include "support/temp_dir.h"

namespace vkt::core {
namespace {

// Builds documents at and just past kMostJsonNesting levels and kMostJsonMembers members, and
// checks that parse_json, parse_strict_json and read_json_file accept the first and refuse the
// second. nested_arrays and nested_objects build depth from a count, object_of and array_of build
// width; kTooDeep and kTooWide are the exact texts the refusals must give. The parser's own syntax
// messages are also checked to arrive without the library's prefix.
std::string nested_arrays(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// Each level is one {"a": ...} around the next, with 1 at the bottom: 2 levels give {"a":{"a":1}}.
std::string nested_objects(std::size_t levels) {
    std::string text;
    for (std::size_t i = 0; i < levels; ++i) text += R"({"a":)";
    text += "1";
    text += std::string(levels, '}');
    return text;
}

const std::string kTooDeep =
    "arrays and objects nested deeper than " + std::to_string(kMostJsonNesting) + " levels";

TEST(ParseJson, TakesNestingUpToTheLimitAndRefusesDeeperWithAPlainMessage) {
    struct Case {
        std::string text;
        bool accepted;
    };
    // Wrapping in [ ] adds one level, so an array around kMostJsonNesting - 1 object levels sits
    // exactly at the limit.
    const std::vector<Case> cases = {
        {nested_arrays(kMostJsonNesting), true},
        {nested_objects(kMostJsonNesting), true},
        {"[" + nested_objects(kMostJsonNesting - 1) + "]", true},
        {nested_arrays(kMostJsonNesting + 1), false},
        {nested_objects(kMostJsonNesting + 1), false},
        {"[" + nested_objects(kMostJsonNesting) + "]", false},
        {R"({"notices":[)" + nested_arrays(80'000) + "]}", false},
        {R"({"id":1,"cmd":"scan_for_devices","args":{"a":)" + nested_arrays(100'000) + "}}", false},
        // Brackets inside texts are no nesting, escaped quotes included.
        {R"(["\"[[[)" + std::string(1000, '[') + R"(", "\\", "{{{{"])", true},
    };
    for (const auto& c : cases) {
        auto parsed = parse_json(c.text);
        auto label = c.text.substr(0, 60);
        EXPECT_EQ(parsed.has_value(), c.accepted) << label;
        // Only a refused text has its message checked; one wrongly accepted has already failed the
        // check above.
        if (!c.accepted && !parsed) {
            EXPECT_EQ(parsed.error(), kTooDeep) << label;
        }
    }
}

std::string object_of(std::size_t members) {
    std::string text = "{";
    // Members are named k0, k1, ... with value 0 and commas only between them: 2 members give
    // {"k0":0,"k1":0}.
    for (std::size_t i = 0; i < members; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    return text + "}";
}

std::string array_of(std::size_t elements) {
    // There is always at least one element: 1 gives [0], 3 gives [0,0,0].
    std::string text = "[0";
    for (std::size_t i = 1; i < elements; ++i) text += ",0";
    return text + "]";
}

const std::string kTooWide = "an object with more than " + std::to_string(kMostJsonMembers) + " members";

// Finding a member looks through the object's members one by one, also while parsing: an object of 80,000
// members took minutes. Arrays, whose elements are never looked up, and commas in texts do not count.
TEST(ParseJson, TakesObjectsUpToTheMostMembersAndRefusesWiderOnesWithAPlainMessage) {
    struct Case {
        std::string text;
        bool accepted;
    };
    // Two objects at the limit inside one array are accepted: the count is per object, not per
    // document.
    const std::vector<Case> cases = {
        {object_of(kMostJsonMembers), true},
        {"[" + object_of(kMostJsonMembers) + "," + object_of(kMostJsonMembers) + "]", true},
        {array_of(2 * kMostJsonMembers), true},
        {R"({"a":")" + std::string(2 * kMostJsonMembers, ',') + R"("})", true},
        {object_of(kMostJsonMembers + 1), false},
        {R"({"id":1,"cmd":"scan_for_devices","args":)" + object_of(2 * kMostJsonMembers) + "}", false},
        {R"({"a":[)" + object_of(kMostJsonMembers + 1) + "]}", false},
    };
    for (const auto& c : cases) {
        auto parsed = parse_json(c.text);
        auto label = c.text.substr(0, 60);
        EXPECT_EQ(parsed.has_value(), c.accepted) << label;
        if (!c.accepted && !parsed) {
            EXPECT_EQ(parsed.error(), kTooWide) << label;
        }
    }
    // The strict reader refuses a wide object with the same text.
    auto strict = firmware::parse_strict_json(object_of(2 * kMostJsonMembers));
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error(), kTooWide);
}

TEST(ParseJson, GivesTheParsersMessageWithoutItsPrefix) {
    auto parsed = parse_json("{notices: []}");
    ASSERT_FALSE(parsed);
    // The library's bracketed exception prefix is stripped while its syntax-error wording stays.
    EXPECT_EQ(parsed.error().find("[json.exception"), std::string::npos) << parsed.error();
    EXPECT_NE(parsed.error().find("syntax error"), std::string::npos) << parsed.error();
}

TEST(ParseJson, TheStrictReaderAndPerUserFilesMeetTheSameLimit) {
    auto strict = firmware::parse_strict_json(nested_arrays(100'000));
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error(), kTooDeep);

    testing::TempDir folder;
    auto file = folder.path() / "usage-statistics.json";
    std::ofstream(file) << R"({"consent":)" << nested_arrays(100'000) << "}";
    // For a file past the limit, read_json_file returns no value at all rather than an error text.
    EXPECT_EQ(read_json_file(file), std::nullopt);
}

}  // namespace
}  // namespace vkt::core
