// Opening the log folder and the licence notices: each resolution failure, the created folder, the address
// handed to the desktop, and the desktop's refusal.
#include "core/expected.h"
#include "services/desktop/openers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "files_recording_desktop.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace vkt::services {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using Folder = core::Expected<std::filesystem::path>;

// file_uri keeps letters, digits, '-', '.', '_', '~' and '/' and percent-encodes every other byte:
// a space becomes %20, '#' %23, '?' %3F, '%' %25, and Ü its two UTF-8 bytes %C3%9C.
TEST(FileUri, EncodesEverythingButPlainCharactersAndSlashes) {
    EXPECT_EQ(file_uri("/home/some one/.local/state/com.vektorik.configurator/logs"),
              "file:///home/some%20one/.local/state/com.vektorik.configurator/logs");
    EXPECT_EQ(file_uri("/tmp/a#b?c%d/Ü~_-"), "file:///tmp/a%23b%3Fc%25d/%C3%9C~_-");
}

// Each test gets a captured log, an empty temporary folder and a desktop that records every
// address it is asked to open.
class OpenersTest : public ::testing::Test {
  protected:
    testing::LogCapture log;
    testing::TempDir folder;
    testing::RecordingDesktop desktop;
};

// Neither "state dir" nor "logs" exists yet, so success shows that the opener creates missing
// parents before handing the file URI to the desktop.
TEST_F(OpenersTest, LogFolderIsCreatedThenOpened) {
    auto logs = folder.path() / "state dir" / "logs";
    auto opened = open_system_log_folder(desktop, Folder(logs));
    ASSERT_TRUE(opened.has_value()) << opened.error();
    EXPECT_TRUE(std::filesystem::is_directory(logs));
    EXPECT_THAT(desktop.opened, ElementsAre(file_uri(logs)));
    EXPECT_THAT(log.text(), HasSubstr("[vkt_configurator_lib::hid_service][INFO] Opening the log folder " +
                                      logs.string()));
}

// Each failure names its step (resolution, creation or the desktop's answer), and the desktop is
// asked nothing while the folder cannot be made.
TEST_F(OpenersTest, LogFolderFailuresSayWhichStepFailed) {
    auto unresolved = open_system_log_folder(desktop, std::unexpected("no home folder"));
    EXPECT_EQ(unresolved.error(), "Could not resolve log dir: no home folder");

    // A regular file standing where a parent folder should be makes creation fail with the
    // system's "Not a directory".
    auto blocker = folder.path() / "a file";
    std::ofstream(blocker) << "not a folder";
    auto uncreatable = open_system_log_folder(desktop, Folder(blocker / "logs"));
    EXPECT_EQ(uncreatable.error(),
              "Could not create the log folder " + (blocker / "logs").string() + ": Not a directory");
    EXPECT_THAT(desktop.opened, IsEmpty());

    // A refusal from the desktop is both returned and logged at ERROR with the same text.
    desktop.open_answer = std::unexpected("no default application");
    auto unopened = open_system_log_folder(desktop, Folder(folder.path()));
    auto expected = "Could not open the log folder " + folder.path().string() + ": no default application";
    EXPECT_EQ(unopened.error(), expected);
    EXPECT_THAT(log.text(), HasSubstr("[vkt_configurator_lib::hid_service][ERROR] " + expected));
}

// The notices are looked up as licenses/THIRD-PARTY-NOTICES.txt inside the given resource folder.
TEST_F(OpenersTest, NoticesAreOpenedFromTheResourceFolder) {
    auto notices = folder.path() / "licenses" / "THIRD-PARTY-NOTICES.txt";
    std::filesystem::create_directories(notices.parent_path());
    std::ofstream(notices) << "notices";
    auto opened = open_third_party_notices(desktop, Folder(folder.path()));
    ASSERT_TRUE(opened.has_value()) << opened.error();
    EXPECT_THAT(desktop.opened, ElementsAre(file_uri(notices)));
    EXPECT_THAT(log.text(),
                HasSubstr("[vkt_configurator_lib::hid_service][INFO] Opening the licence notices " +
                          notices.string()));
}

TEST_F(OpenersTest, NoticesFailuresSayWhichStepFailed) {
    EXPECT_EQ(open_third_party_notices(desktop, std::unexpected("Permission denied")).error(),
              "Could not find the licence notices: Permission denied");
    // A resource folder that exists but lacks the file is reported as missing, with the full path,
    // and nothing is passed to the desktop.
    EXPECT_EQ(
        open_third_party_notices(desktop, Folder(folder.path())).error(),
        "The licence notices are missing: " + (folder.path() / "licenses/THIRD-PARTY-NOTICES.txt").string());
    EXPECT_THAT(desktop.opened, IsEmpty());

    auto notices = folder.path() / "licenses" / "THIRD-PARTY-NOTICES.txt";
    std::filesystem::create_directories(notices.parent_path());
    std::ofstream(notices) << "notices";
    desktop.open_answer = std::unexpected("no default application");
    auto expected = "Could not open the licence notices " + notices.string() + ": no default application";
    EXPECT_EQ(open_third_party_notices(desktop, Folder(folder.path())).error(), expected);
    EXPECT_THAT(log.text(), HasSubstr("[vkt_configurator_lib::hid_service][ERROR] " + expected));
}

// With no argument, the result equals the folder of the canonical /proc/self/exe. Given a path
// that does not exist, the error is the bare system message without the path.
TEST(ResourceFolder, IsTheFolderOfTheRunningProgram) {
    auto found = resource_dir();
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_EQ(found.value(), std::filesystem::canonical("/proc/self/exe").parent_path());
    EXPECT_EQ(resource_dir("/nonexistent/program").error(), "No such file or directory");
}

}  // namespace
}  // namespace vkt::services
