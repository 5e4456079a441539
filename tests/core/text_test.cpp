// Trimming: ASCII white space by default, or the characters a format names, at either end only.
#include "core/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vkt::core {
namespace {

struct TrimCase {
    std::string text;
    std::string characters;  // empty: the default, ASCII white space
    std::string trimmed;
};

TEST(Trim, RemovesTheCharactersAtBothEndsOnly) {
    const std::vector<TrimCase> cases = {
        {"", "", ""},
        {"abc", "", "abc"},
        {"  abc  ", "", "abc"},
        {"\t\r\n\v\f abc \f\v\n\r\t", "", "abc"},
        {"a b\tc", "", "a b\tc"},  // inside stays
        {" \t\r\n ", "", ""},
        {std::string("\0abc", 4), "", std::string("\0abc", 4)},  // NUL is not white space
        {"\xc2\xa0"
         "abc",
         "",
         "\xc2\xa0"
         "abc"},  // nor is a no-break space
        // A format's own set: HTTP header values lose spaces and tabs only.
        {" \tvalue\t ", " \t", "value"},
        {"\nvalue\n", " \t", "\nvalue\n"},
        {"\"'quoted'\"", "\"'", "quoted"},
    };
    for (const auto& c : cases) {
        auto result = c.characters.empty() ? trim(c.text) : trim(c.text, c.characters);
        EXPECT_EQ(std::string(result), c.trimmed) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace vkt::core
