// Replacing a file whole: what a reader finds after a write, after a failed one, and after the writer was
// killed at any moment (a real process, killed with SIGKILL).
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/file_write.h"
#include "core/json.h"
#include "core/json_parse.h"
#include "support/temp_dir.h"

// Checks replace_file and replace_users_file from outside: the bytes and mode after a write, the
// old file surviving a failure, links and permissions kept, and a writer process killed at random
// moments leaving a whole file. contents and names_in read a file back and list a folder, so each
// test can also see that no temporary is left beside the target. The kill test starts the writer
// named by VKT_TEST_JSON_WRITER with posix_spawn, which takes environ declared here, and judges
// what it left with is_whole.
extern char** environ;

namespace vkt::core {
namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(ReplaceFile, PutsTheNewBytesInPlaceWithTheirModeAndNothingBeside) {
    testing::TempDir dir;
    auto file = dir.path() / "backup.json";
    std::ofstream(file) << "old";
    struct Case {
        std::string bytes;
        mode_t mode;
    };
    // The empty text and a 1 << 20 = 1048576 byte body are written like any other; the mode
    // changes every round, so it is applied each time rather than taken from the file being
    // replaced.
    for (const Case& c : {Case{"{\"a\":1}", 0644}, Case{"", 0600}, Case{std::string(1 << 20, 'x'), 0640}}) {
        ASSERT_TRUE(replace_file(file, c.bytes, c.mode).has_value());
        EXPECT_EQ(contents(file), c.bytes);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.mode);
        // Only the target may remain: a success leaves no temporary beside it.
        EXPECT_THAT(names_in(dir.path()), ::testing::ElementsAre("backup.json"));
    }
}

TEST(ReplaceFile, AFailureLeavesTheOldFileAndNoTemporary) {
    testing::TempDir dir;
    auto file = dir.path() / "profile.vkt";
    std::ofstream(file) << "old";
    // A folder where the file should be cannot be replaced by a file.
    auto taken = dir.path() / "taken";
    std::filesystem::create_directories(taken / "inside");
    auto why = [](const vkt::core::Expected<void>& replaced) { return replaced ? "" : replaced.error(); };
    // The folder exists, so the failure comes at the rename and the message names it.
    EXPECT_THAT(why(replace_file(taken, "new")), ::testing::HasSubstr("could not rename"));
    // A missing parent folder fails already at the write, before any rename is tried.
    EXPECT_THAT(why(replace_file(dir.path() / "missing" / "file", "new")),
                ::testing::HasSubstr("could not write"));
    EXPECT_EQ(contents(file), "old");
    EXPECT_THAT(names_in(dir.path()), ::testing::UnorderedElementsAre("profile.vkt", "taken"));
}

TEST(ReplaceUsersFile, KeepsTheFilesPermissionsAndLinkAndGivesANewFileTheUmasksOnes) {
    testing::TempDir dir;
    auto kept = dir.path() / "private.json";
    std::ofstream(kept) << "old";
    std::filesystem::permissions(kept, std::filesystem::perms(0600));
    auto real = dir.path() / "real.json";
    std::ofstream(real) << "old";
    std::filesystem::permissions(real, std::filesystem::perms(0664));
    auto link = dir.path() / "link.json";
    std::filesystem::create_symlink("real.json", link);
    // umask can only be read by setting it, so any value is set and the old one put straight back.
    mode_t mask = ::umask(027);
    ::umask(mask);
    struct Case {
        std::filesystem::path written;
        std::filesystem::path holder;
        mode_t mode;
    };
    // A new file gets 0666 less the umask, e.g. 0666 & ~022 = 0644; the existing files keep 0600
    // and 0664, and a write through the link lands in real.json.
    for (const Case& c : {Case{kept, kept, 0600}, Case{link, real, 0664},
                          Case{dir.path() / "new.json", dir.path() / "new.json", 0666 & ~mask}}) {
        SCOPED_TRACE(c.written.filename().string());
        ASSERT_TRUE(replace_users_file(c.written, "new").has_value());
        EXPECT_EQ(contents(c.holder), "new");
        struct stat info {};
        ASSERT_EQ(::stat(c.holder.c_str(), &info), 0);
        // 07777 also takes in the setuid, setgid and sticky bits, so none of them may appear.
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
    // The link is still a link and has not been swapped for a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_THAT(names_in(dir.path()),
                ::testing::UnorderedElementsAre("private.json", "real.json", "link.json", "new.json"));
}

TEST(ReplaceUsersFile, GivesTheSystemsReasonAloneBesideTheWholeMessage) {
    testing::TempDir dir;
    auto failed = replace_users_file(dir.path() / "missing" / "file.json", "new");
    ASSERT_FALSE(failed.has_value());
    // reason holds the system's text alone, while message puts the action and the path before it.
    EXPECT_EQ(failed.error().reason, "No such file or directory");
    EXPECT_EQ(failed.error().message, "could not write " + (dir.path() / "missing" / "file.json").string() +
                                          ": No such file or directory");
}

// Whether `text` is a whole file of the writer: parseable, and every value of its generation.
bool is_whole(const std::string& text) {
    // A torn file either fails to parse, holds fewer values than its count, or mixes two
    // generations.
    auto document = parse_json(text);
    if (!document || !document->is_object()) return false;
    const auto& values = (*document)["values"];
    if (!values.is_array() || values.size() != (*document)["count"].get<std::size_t>()) return false;
    // Every value must equal generation: pieces of two writes would show two different numbers.
    for (const auto& value : values)
        if (value != (*document)["generation"]) return false;
    return true;
}

TEST(ReplaceFile, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewFileWhole) {
    testing::TempDir dir;
    auto file = dir.path() / "settings.json";
    // A fixed seed gives every run of the test the same sequence of delays.
    std::mt19937 random(20261214);
    // Delays of 0 to 30 ms after the temporary first appears.
    std::uniform_int_distribution<int> delay_us(0, 30000);
    int killed_with_a_temporary = 0;
    for (int round = 0; round < 200; ++round) {
        // A temporary left by the previous round would end the wait below at once.
        std::filesystem::remove(dir.path() / "settings.json.tmp");
        std::string path = file.string();
        // The writer takes the target path as its only argument.
        char* argv[] = {const_cast<char*>(VKT_TEST_JSON_WRITER), path.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, VKT_TEST_JSON_WRITER, nullptr, nullptr, argv, environ), 0);
        // The random moment counts from the writer's first write, not from its start: on a busy machine (or
        // an instrumented build) starting the program alone can take longer than the whole range.
        auto started_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(dir.path() / "settings.json.tmp") &&
               std::chrono::steady_clock::now() < started_by)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The writer loops until a write fails, so any end other than the signal means it failed
        // by itself.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself in round " << round;
        // A temporary still present means the kill landed during a write.
        if (std::filesystem::exists(dir.path() / "settings.json.tmp")) ++killed_with_a_temporary;
        if (!std::filesystem::exists(file)) continue;  // killed before its first rename
        ASSERT_TRUE(is_whole(contents(file))) << "a torn file after round " << round;
    }
    // The kills must have landed inside writes, or the test proves nothing.
    EXPECT_GT(killed_with_a_temporary, 5);
}

}  // namespace
}  // namespace vkt::core
