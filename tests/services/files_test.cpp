// Saving a file: the name and extension rules by table, then the save itself around a scripted dialog.
#include "core/expected.h"
#include "services/desktop/save_file.h"

#include <signal.h>
#include <sys/resource.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>

#include "files_recording_desktop.h"
#include "support/app_fixture.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace vkt::services {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// One row of the name table: the name a caller suggests and the name the dialog should offer.
struct NameCase {
    const char* suggested;
    const char* offered;
};

// Prints only the suggested name, so a failing row is identified by its input.
void PrintTo(const NameCase& example, std::ostream* out) {
    *out << '"' << example.suggested << '"';
}

class FileNameCleaning : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameCleaning, OffersASafeLastPart) {
    EXPECT_EQ(clean_file_name(GetParam().suggested), GetParam().offered);
}

// The rows show the rules. Only the part after the last slash or backslash is kept. Control
// characters and "*:<>?| are dropped. Blanks at either end and dots at the start are trimmed. A
// name left empty becomes "export". Non-ASCII letters and trailing dots stay.
INSTANTIATE_TEST_SUITE_P(
    SaveFile, FileNameCleaning,
    ::testing::Values(NameCase{"profile.json", "profile.json"},
                      NameCase{"/home/someone/profiles/P1 Race.json", "P1 Race.json"},
                      NameCase{"C:\\Users\\someone\\P1.json", "P1.json"},
                      NameCase{"mixed/folders\\inside/name.txt", "name.txt"},
                      NameCase{"ends/with/", "export"}, NameCase{"a\"b*c:d<e>f?g|h.json", "abcdefgh.json"},
                      NameCase{"tab\there\nnew\x7f"
                               "line\xc2\x85\xc2\x9f.json",
                               "tabherenewline.json"},
                      NameCase{"  spaced out.json \t", "spaced out.json"},
                      NameCase{"\xc2\xa0\xe3\x80\x80wide blanks\xe2\x80\x83", "wide blanks"},
                      NameCase{"...hidden.json", "hidden.json"}, NameCase{". .env", "env"},
                      NameCase{"", "export"}, NameCase{"...", "export"}, NameCase{" . . . ", "export"},
                      NameCase{"???", "export"},
                      NameCase{"Ünïcödé Bremse – Profil.json", "Ünïcödé Bremse – Profil.json"},
                      NameCase{"trailing dots stay...", "trailing dots stay..."}));

// Leading dots are stripped and case is kept. An extension survives only as one to ten ASCII
// letters or digits: "vktprofile" passes, while the eleven-letter one, inner dots, hyphens,
// blanks, non-ASCII letters, wildcards and empty input are dropped.
TEST(ExtensionCleaning, KeepsShortAlphanumericExtensionsWithOrWithoutDots) {
    EXPECT_THAT(clean_extensions({"json", ".json", "..vktprofile", "TXT", "7z"}),
                ElementsAre("json", "json", "vktprofile", "TXT", "7z"));
    EXPECT_THAT(clean_extensions({"abcdefghijk", "tar-gz", "tar.gz", "", ".", "jsön", "a b", "*"}),
                IsEmpty());
}

// Every request suggests "folder/Brake ? curve.json" with ".json" and "too-long-ext", so each save
// also passes through name and extension cleaning before the dialog.
class SaveFileTest : public ::testing::Test {
  protected:
    SaveRequest request(std::string contents) {
        return SaveRequest{
            "folder/Brake ? curve.json", "Profile files", {".json", "too-long-ext"}, std::move(contents)};
    }
    std::string read(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    testing::LogCapture log;
    testing::TempDir folder;
    testing::RecordingDesktop desktop;
    core::WorkerPool pool{"test-blocking"};
};

// The old file is longer than the new contents, so leftover bytes would show if the write did not
// replace it completely.
TEST_F(SaveFileTest, WritesTheChosenFileOverAnOldOneAndLogsIt) {
    auto path = (folder.path() / "chosen.json").string();
    std::ofstream(path) << "an older and much longer file that must not shine through";
    desktop.save_answer = std::optional<std::string>(path);

    auto saved = save_file(request("{\"p\":1}"), desktop, pool);

    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(saved.value(), path);
    EXPECT_EQ(read(path), "{\"p\":1}");
    ASSERT_EQ(desktop.dialogs.size(), 1u);
    // The folder is dropped and '?' removed, which leaves the spaces on both sides of it.
    EXPECT_EQ(desktop.dialogs[0].suggested_name, "Brake  curve.json");
    EXPECT_EQ(desktop.dialogs[0].filter_name, "Profile files");
    EXPECT_THAT(desktop.dialogs[0].extensions, ElementsAre("json"));
    // {"p":1} is 7 bytes.
    EXPECT_THAT(log.text(), HasSubstr("[vkt_configurator_lib::files][INFO] Saved " + path + " (7 bytes)"));
}

// kSaveLimitBytes is 10485760 (10 × 1024 × 1024). One byte more is refused before the dialog
// opens, and the exact limit is written in full.
TEST_F(SaveFileTest, TakesExactlyTenMebibytesAndRefusesOneByteMoreBeforeTheDialog) {
    auto path = (folder.path() / "big.bin").string();
    desktop.save_answer = std::optional<std::string>(path);

    auto refused = save_file(request(std::string(kSaveLimitBytes + 1, 'x')), desktop, pool);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Could not save the file: it is larger than 10 MB");
    EXPECT_THAT(desktop.dialogs, IsEmpty());

    auto saved = save_file(request(std::string(kSaveLimitBytes, 'x')), desktop, pool);
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(std::filesystem::file_size(path), 10485760u);
}

// With the default empty answer, save_file succeeds with no path and logs no save.
TEST_F(SaveFileTest, ACancelledDialogSavesNothing) {
    auto saved = save_file(request("data"), desktop, pool);
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(saved.value().has_value());
    EXPECT_THAT(log.text(), Not(HasSubstr("Saved")));
}

// The returned error carries only the system message, while the ERROR log line also names the
// chosen path.
TEST_F(SaveFileTest, ReportsDialogAndWriteFailuresInItsOwnWords) {
    desktop.save_answer = std::unexpected("The portal is not running");
    auto dialog_failed = save_file(request("data"), desktop, pool);
    ASSERT_FALSE(dialog_failed.has_value());
    EXPECT_EQ(dialog_failed.error(), "Could not save the file: The portal is not running");

    auto path = (folder.path() / "no such folder" / "x.json").string();
    desktop.save_answer = std::optional<std::string>(path);
    auto write_failed = save_file(request("data"), desktop, pool);
    ASSERT_FALSE(write_failed.has_value());
    EXPECT_EQ(write_failed.error(), "Could not save the file: No such file or directory");
    EXPECT_THAT(log.text(), HasSubstr("[vkt_configurator_lib::files][ERROR] Could not save " + path +
                                      ": No such file or directory"));
}

// Files may grow to `bytes` in this process while it lives; running past that fails the write (EFBIG)
// rather than killing the process. Being root does not lift it, so it fails a write on every machine.
class FileSizeLimit {
  public:
    // Ignores SIGXFSZ first, so going past the new soft limit fails the write instead of raising
    // the signal. Only the soft limit is lowered, and the old values are kept for the destructor.
    explicit FileSizeLimit(rlim_t bytes) {
        previous_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Puts back the limit and then the handler, the reverse of the constructor's order.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previous_handler_);
    }
    // Not copyable, since each copy's destructor would restore the saved values again.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit previous_{};
    sighandler_t previous_handler_{};
};

TEST_F(SaveFileTest, AWriteThatFailsHalfwayLeavesTheOldFileWholeAndNoTemporary) {
    auto path = (folder.path() / "chosen.json").string();
    std::ofstream(path) << "{\"old\":true}";
    desktop.save_answer = std::optional<std::string>(path);

    // The limit lives only inside this lambda, so it is lifted before the test reads files back.
    auto failed = [&] {
        FileSizeLimit limit(64);
        // 4096 bytes against a 64-byte limit makes the write fail partway.
        return save_file(request(std::string(4096, 'x')), desktop, pool);
    }();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "Could not save the file: File too large");
    EXPECT_EQ(read(path), "{\"old\":true}");
    // Exactly one entry, the old file, remains: the failed write leaves no temporary beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

}  // namespace
}  // namespace vkt::services
