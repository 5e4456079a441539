// The forms of share codes, support codes and delete keys: what may go into a request at all.
#include <gtest/gtest.h>

#include <string>

#include "services/shares/service_codes.h"

namespace vkt::services {
namespace {

struct FormCase {
    std::string text;
    bool share_code;
    bool support_code;
};

TEST(ServiceCodes, AcceptOnlyTheExactForms) {
    const FormCase cases[] = {
        {"S-2345-6789", true, false},
        {"S-ABCD-WXYZ", true, false},
        {"D-2345-6789", false, true},
        {"D-HJKM-NPQR", false, true},
        {"s-2345-6789", false, false},   // lower-case prefix
        {"S-abcd-wxyz", false, false},   // lower-case characters
        {"S23456789", false, false},     // without its dashes
        {"S-2345-678O", false, false},   // the letter O
        {"S-2345-6781", false, false},   // the digit 1
        {"S-2345-678I", false, false},   // the letter I
        {"S-2345-678L", false, false},   // the letter L
        {"S-2345-67890", false, false},  // one too many
        {"S-2345-678", false, false},    // one too few
        {"S_2345-6789", false, false},
        {" S-2345-6789", false, false},
        {"S-2345-6789\n", false, false},
        {"X-2345-6789", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_share_code(c.text), c.share_code) << c.text;
        EXPECT_EQ(is_support_code(c.text), c.support_code) << c.text;
    }
}

TEST(ServiceCodes, ShareDeleteKeysAreSixteenTo128SafeCharacters) {
    const std::pair<std::string, bool> cases[] = {
        {std::string(16, 'a'), true},        {std::string(128, 'Z'), true},
        {"abc_DEF-1234567890", true},        {std::string(15, 'a'), false},
        {std::string(129, 'a'), false},      {"abcdefghijklmnop=", false},
        {"abcdefgh ijklmnop", false},        {"abcdefghijklmnop\r\nX-Other: 1", false},
        {"abcdefghijklmnop\xC3\xA9", false},
    };
    for (const auto& [key, valid] : cases) EXPECT_EQ(is_share_delete_key(key), valid) << key;
}

TEST(ServiceCodes, SupportDeleteKeysCannotBreakTheirHeaderLine) {
    const std::pair<std::string, bool> cases[] = {
        {"9EvYdvdsqMdTfCiFUcSft6DDLQq-4lTe", true},
        {"k", true},
        {"a+b/c=", true},
        {std::string(1024, 'k'), true},
        {std::string(1025, 'k'), false},
        {"", false},
        {"key\r\nX-Other: 1", false},
        {"key\nmore", false},
        {"two words", false},
        {"key\t", false},
        {"cl\xC3\xA9", false},
    };
    for (const auto& [key, valid] : cases) EXPECT_EQ(is_support_delete_key(key), valid) << key;
}

}  // namespace
}  // namespace vkt::services
