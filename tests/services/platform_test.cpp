// SteamOS recognition from os-release files as distributions write them.
#include "services/desktop/platform.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>

#include "support/temp_dir.h"

namespace vkt::services {
namespace {

struct OsReleaseCase {
    const char* what;
    std::optional<std::string> contents;  // nothing: there is no file
    bool steamos;
};

void PrintTo(const OsReleaseCase& example, std::ostream* out) {
    *out << example.what;
}

class SteamOsRecognition : public ::testing::TestWithParam<OsReleaseCase> {};

TEST_P(SteamOsRecognition, FollowsTheFirstIdLine) {
    const auto& example = GetParam();
    testing::TempDir folder;
    auto file = folder.path() / "os-release";
    if (example.contents) std::ofstream(file) << *example.contents;
    EXPECT_EQ(platform_info(file), (Json{{"os", "linux"}, {"steamos", example.steamos}}));
}

INSTANTIATE_TEST_SUITE_P(
    Platform, SteamOsRecognition,
    ::testing::Values(OsReleaseCase{"unquoted", "NAME=\"SteamOS\"\nID=steamos\nID_LIKE=arch\n", true},
                      OsReleaseCase{"double quotes", "ID=\"steamos\"\n", true},
                      OsReleaseCase{"single quotes", "ID='steamos'\n", true},
                      OsReleaseCase{"blanks around the line and the value", "  \tID= steamos \r\n", true},
                      OsReleaseCase{"blanks inside the quotes", "ID=\" steamos\"\n", false},
                      OsReleaseCase{"no newline at the end", "VERSION_ID=3.5\nID=steamos", true},
                      OsReleaseCase{"another system", "ID=debian\nVERSION_ID=\"12\"\n", false},
                      OsReleaseCase{"derived from SteamOS only", "ID=holoiso\nID_LIKE=steamos\n", false},
                      OsReleaseCase{"ID_LIKE before ID", "ID_LIKE=steamos\nID=arch\n", false},
                      OsReleaseCase{"only the first ID line counts", "ID=arch\nID=steamos\n", false},
                      OsReleaseCase{"upper case value", "ID=SteamOS\n", false},
                      OsReleaseCase{"a longer name", "ID=steamos-beta\n", false},
                      OsReleaseCase{"no ID line", "NAME=\"SteamOS\"\nPRETTY_NAME=\"SteamOS\"\n", false},
                      OsReleaseCase{"empty file", "", false},
                      OsReleaseCase{"missing file", std::nullopt, false}));

}  // namespace
}  // namespace vkt::services
