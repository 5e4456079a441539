// The system log for support diagnostics: the last part of the newest ".log" file from a line start, as a
// pure function and on real files, and the record with the user's names and the system's version.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <string>

#include "core/expected.h"
#include "services/support/support_log.h"
#include "support/temp_dir.h"

namespace vkt::services {
namespace {

using vkt::testing::TempDir;

void write_file(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

TEST(SupportLogTail, StartsAShortenedTextAtALine) {
    struct Case {
        const char* name;
        std::string bytes;
        bool shortened;
        std::string text;
    };
    const Case cases[] = {
        {"whole", "first\nsecond\n", false, "first\nsecond\n"},
        {"whole without a line break", "only part", false, "only part"},
        {"shortened mid-line", "rst\nsecond\nthird", true, "second\nthird"},
        {"shortened at a line start still drops up to the first break", "first\nsecond", true, "second"},
        {"shortened without a line break", "no break at all", true, ""},
        {"shortened through a cut character", "\xA9t\xC3\xA9\n\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},
        {"invalid UTF-8 replaced", "ok \xFF\xFE end", false, "ok \xEF\xBF\xBD\xEF\xBF\xBD end"},
    };
    for (const auto& c : cases) {
        auto tail = log_tail(c.bytes, c.shortened);
        EXPECT_EQ(tail.text, c.text) << c.name;
        EXPECT_EQ(tail.shortened, c.shortened) << c.name;
    }
}

TEST(SupportLogFiles, TheNewestLogFileIsTheOneModifiedLast) {
    TempDir folder;
    EXPECT_EQ(newest_log_file(folder.path()), std::nullopt);
    write_file(folder.path() / "notes.txt", "not a log");
    EXPECT_EQ(newest_log_file(folder.path()), std::nullopt);

    auto now = std::filesystem::file_time_type::clock::now();
    const std::pair<const char*, int> files[] = {
        {"vkt-configurator.1.log", -10}, {"vkt-configurator.log", -5}, {"vkt-configurator.2.log", -20}};
    for (const auto& [name, age] : files) {
        write_file(folder.path() / name, name);
        std::filesystem::last_write_time(folder.path() / name, now + std::chrono::seconds(age));
    }
    std::filesystem::create_directory(folder.path() / "newer.log");  // a folder, not a file
    write_file(folder.path() / "latest.txt", "newer, but not a log");
    EXPECT_EQ(newest_log_file(folder.path()), folder.path() / "vkt-configurator.log");
    EXPECT_EQ(newest_log_file(folder.path() / "missing"), std::nullopt);
}

TEST(SupportLogFiles, ALongLogGivesItsLastMebibyteFromALineStart) {
    TempDir folder;
    std::string line = std::string(99, 'x') + "\n";  // 100 bytes a line
    std::string two_mib;
    while (two_mib.size() < 2 * kLogTailBytes) two_mib += line;
    two_mib += "last line";
    write_file(folder.path() / "big.log", two_mib);

    auto tail = read_log_tail(folder.path() / "big.log");
    ASSERT_TRUE(tail) << tail.error();
    EXPECT_TRUE(tail->shortened);
    EXPECT_LE(tail->text.size(), kLogTailBytes);
    EXPECT_GT(tail->text.size(), kLogTailBytes - line.size());
    EXPECT_TRUE(tail->text.starts_with(line)) << tail->text.substr(0, 120);
    EXPECT_TRUE(tail->text.ends_with("\nlast line"));
    EXPECT_EQ(two_mib.substr(two_mib.size() - tail->text.size()), tail->text);

    std::string exactly(kLogTailBytes, 'y');
    write_file(folder.path() / "exact.log", exactly);
    auto whole = read_log_tail(folder.path() / "exact.log");
    ASSERT_TRUE(whole) << whole.error();
    EXPECT_FALSE(whole->shortened);
    EXPECT_EQ(whole->text, exactly);

    auto missing = read_log_tail(folder.path() / "missing.log");
    EXPECT_EQ(missing.error(),
              "Couldn't read " + (folder.path() / "missing.log").string() + ": No such file or directory");
}

TEST(SupportSystemLog, RecordsTheLogTheNamesAndTheSystem) {
    TempDir folder;
    write_file(folder.path() / "vkt-configurator.log", "[t] [vkt_configurator_lib::server][INFO] started\n");
    write_file(folder.path() / "os-release", "ID=debian\nVERSION_ID=\"12\"\n");
    setenv("USERNAME", "racer", 1);
    auto record = system_log_record(folder.path(), folder.path() / "os-release");
    unsetenv("USERNAME");
    ASSERT_TRUE(record) << record.error();
    std::vector<std::string> keys;
    for (const auto& [key, _] : record->items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"text", "shortened", "home", "user", "os", "osVersion"}));
    EXPECT_EQ(record->at("text"), "[t] [vkt_configurator_lib::server][INFO] started\n");
    EXPECT_EQ(record->at("shortened"), false);
    EXPECT_TRUE(record->at("home").is_string());
    EXPECT_EQ(record->at("user"), "racer");
    EXPECT_EQ(record->at("os"), "linux");
    EXPECT_EQ(record->at("osVersion"), "12.0");
}

TEST(SupportSystemLog, AFolderWithoutLogsGivesAnEmptyTextAndAMissingFolderItsReason) {
    TempDir folder;
    auto empty = system_log_record(folder.path(), folder.path() / "no-os-release");
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_EQ(empty->at("text"), "");
    EXPECT_EQ(empty->at("shortened"), false);
    EXPECT_EQ(empty->at("osVersion"), "0.0");

    auto no_folder = system_log_record(std::unexpected("no home"));
    EXPECT_EQ(no_folder.error(), "No log folder: no home");
}

}  // namespace
}  // namespace vkt::services
