// The embedder, checked end to end: the build embeds testdata/ with the tool, and this test compares every
// embedded file with the one on disk, then runs the tool itself for what only shows from outside.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "embedded_files.h"

namespace fs = std::filesystem;

namespace {

const fs::path kTestData = VKT_EMBED_TESTDATA;
const fs::path kTool = VKT_EMBED_FILES_TOOL;

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a shell command with each path in single quotes and stderr discarded, and returns
// std::system's status, so 0 means the tool succeeded and anything else is a failure.
int run_tool(const fs::path& folder, const fs::path& output) {
    std::string command =
        "'" + kTool.string() + "' '" + folder.string() + "' '" + output.string() + "' 2>/dev/null";
    return std::system(command.c_str());
}

// Walks every regular file under testdata and requires an exact path and byte match. The floor of
// 8 files keeps an empty or truncated walk from passing with nothing checked.
TEST(EmbeddedFiles, HoldsEveryFileByteForByte) {
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kTestData)) {
        if (!entry.is_regular_file()) continue;
        ++count;
        // The relative path is turned into a generic string, so separators become '/', as in
        // "assets/nested/data.json". That is the key form that find_embedded_file expects.
        std::string path = entry.path().lexically_relative(kTestData).generic_string();
        const vkt::core::EmbeddedFile* file = vkt::core::find_embedded_file(path);
        ASSERT_NE(file, nullptr) << path;
        EXPECT_EQ(file->path, path);
        EXPECT_EQ(file->bytes, read(entry.path())) << path;
    }
    EXPECT_GE(count, 8);
}

// "assets/Theme.CSS" must still map to text/css, so extensions match without regard to case. The
// ".bin" file and the extensionless "empty" fall back to octet-stream, and only textual types
// carry a charset.
TEST(EmbeddedFiles, TypesFilesByExtension) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"index.html", "text/html; charset=utf-8"},
        {"assets/app.js", "text/javascript; charset=utf-8"},
        {"assets/Theme.CSS", "text/css; charset=utf-8"},
        {"assets/logo.svg", "image/svg+xml; charset=utf-8"},
        {"assets/nested/data.json", "application/json; charset=utf-8"},
        {"assets/font.woff2", "font/woff2"},
        {"assets/all-bytes.bin", "application/octet-stream"},
        {"empty", "application/octet-stream"},
    };
    for (const auto& [path, type] : cases) {
        const auto* file = vkt::core::find_embedded_file(path);
        ASSERT_NE(file, nullptr) << path;
        EXPECT_EQ(file->mime_type, type) << path;
    }
}

// Lookup is exact: a leading slash, "./", a trailing slash, different case, a directory name or an
// empty string all miss.
TEST(EmbeddedFiles, FindsOnlyExactPaths) {
    for (std::string_view path : {"", "/index.html", "index.htm", "index.html/", "INDEX.HTML", "assets",
                                  "assets/", "assets/nested", "A", "zzz", "./index.html"}) {
        EXPECT_EQ(vkt::core::find_embedded_file(path), nullptr) << '"' << path << '"';
    }
}

class EmbedFilesTool : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vkt-embed-XXXXXX").string();
        // mkdtemp replaces XXXXXX in place, which is why it needs the string's mutable buffer and
        // why pattern then names the created directory.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// The output's timestamp is moved an hour back. An unchanged rerun must leave that timestamp
// exactly as set, while changed input must rewrite both the content and the timestamp.
TEST_F(EmbedFilesTool, RewritesTheOutputOnlyWhenItChanges) {
    const fs::path input = dir_ / "dist";
    const fs::path output = dir_ / "out" / "embedded.cpp";
    fs::create_directories(input);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool reads it.
    std::ofstream(input / "index.html") << "<p>one</p>";

    ASSERT_EQ(run_tool(input, output), 0);
    const std::string first = read(output);
    EXPECT_NE(first.find("index.html"), std::string::npos);

    const auto long_ago = fs::last_write_time(output) - std::chrono::hours(1);
    fs::last_write_time(output, long_ago);
    ASSERT_EQ(run_tool(input, output), 0);
    EXPECT_EQ(fs::last_write_time(output), long_ago);

    std::ofstream(input / "index.html") << "<p>two</p>";
    ASSERT_EQ(run_tool(input, output), 0);
    EXPECT_NE(read(output), first);
    EXPECT_NE(fs::last_write_time(output), long_ago);
}

TEST_F(EmbedFilesTool, FailsWithoutTheFolder) {
    // A missing input folder must give a nonzero exit and create no output file.
    EXPECT_NE(run_tool(dir_ / "missing", dir_ / "embedded.cpp"), 0);
    EXPECT_FALSE(fs::exists(dir_ / "embedded.cpp"));
}

}  // namespace
