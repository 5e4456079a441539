// The desktop helper commands as a script meets them through the headless face, which has no desktop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/app_fixture.h"

namespace vkt {
namespace {

// Runs each desktop command by name through the app fixture. With no desktop, the dialog and the
// opener fail with their own messages, while the checks that come before them still run.
TEST(DesktopCommands, AnswerWithoutADesktop) {
    testing::AppFixture fixture;

    auto save = fixture.call("save_file", {{"suggestedName", "p.json"},
                                           {"filterName", "Profiles"},
                                           {"extensions", {"json"}},
                                           {"contents", "{}"}});
    EXPECT_EQ(save.error_text(), "Could not save the file: There is no desktop to show the save dialog on");

    // 10485761 bytes is one more than 10 × 1024 × 1024, so the size check refuses it before any
    // dialog is needed.
    auto too_large = fixture.call("save_file", {{"suggestedName", "p.json"},
                                                {"filterName", "Profiles"},
                                                {"extensions", Json::array()},
                                                {"contents", std::string(10485761, ' ')}});
    EXPECT_EQ(too_large.error_text(), "Could not save the file: it is larger than 10 MB");

    // The test runner points XDG_STATE_HOME at a fresh folder.
    auto logs = std::filesystem::path(std::getenv("XDG_STATE_HOME")) / "com.vektorik.configurator/logs";
    EXPECT_EQ(fixture.call("open_system_log_folder").error_text(),
              "Could not open the log folder " + logs.string() + ": There is no desktop to open it on");
    // The folder is created even though opening it fails.
    EXPECT_TRUE(std::filesystem::is_directory(logs));

    auto platform = fixture.call("platform_info");
    ASSERT_TRUE(platform.ok());
    EXPECT_EQ(platform.value().at("os"), "linux");
    // platform_info still answers without a desktop; only the type of steamos is checked, because
    // its value depends on the machine.
    EXPECT_TRUE(platform.value().at("steamos").is_boolean());
}

}  // namespace
}  // namespace vkt
