// The system's version as the diagnostics and the statistics report it: "major.minor" from VERSION_ID.
#include <gtest/gtest.h>

#include <string>

#include "services/desktop/platform.h"
#include "support/temp_dir.h"

namespace vkt::services {
namespace {

// Quotes and surrounding blanks are stripped, a patch part is dropped and a lone major gets ".0".
// Anything not digits-dot-digits, the six-digit 123456, or a missing VERSION_ID gives "0.0", while
// 12345.67890 passes.
TEST(OsVersion, ReadsMajorAndMinorFromVersionId) {
    const std::pair<const char*, const char*> cases[] = {
        {"ID=debian\nVERSION_ID=\"12\"\n", "12.0"},
        {"VERSION_ID=22.04\n", "22.04"},
        {"VERSION_ID='3.5'", "3.5"},
        {"VERSION_ID=3.5.17\n", "3.5"},
        {"  VERSION_ID=\"39\"  \r\n", "39.0"},
        {"VERSION_ID=12345.67890", "12345.67890"},
        {"VERSION_ID=123456", "0.0"},
        {"VERSION_ID=rolling", "0.0"},
        {"VERSION_ID=12a", "0.0"},
        {"VERSION_ID=", "0.0"},
        {"VERSION_ID=.4", "0.0"},
        {"VERSION_ID=4.", "0.0"},
        {"ID=arch\n", "0.0"},
        {"", "0.0"},
    };
    for (const auto& [text, version] : cases) EXPECT_EQ(os_version_in(text), version) << text;
}

// A missing os-release file gives the same "0.0" as an unusable version.
TEST(OsVersion, AMissingFileGivesZero) {
    testing::TempDir folder;
    EXPECT_EQ(os_version(folder.path() / "os-release"), "0.0");
}

}  // namespace
}  // namespace vkt::services
