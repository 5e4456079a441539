// The update file's rules, in the order they are checked, and its notes and history.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app_update/update_file.h"
#include "support/log_capture.h"

namespace vkt::app_update {
namespace {

// Builds one platform entry; the default has an https URL, a file name the reader accepts and a
// non-blank signature.
Json platform(std::string url = "https://example.com/app/vkt_1.3.0_amd64.deb",
              std::string signature = "c2ln") {
    return Json{{"signature", signature}, {"url", url}};
}

// The smallest file that passes every rule; the tests change one member at a time to break a
// single rule.
Json valid_file() {
    return Json{{"version", "1.3.0"},
                {"notes", "Faster start"},
                {"pub_date", "2026-11-01T10:00:00Z"},
                {"platforms", {{"linux-x86_64-deb", platform()}}}};
}

TEST(UpdateFileTest, ReadsAValidFile) {
    auto document = valid_file();
    // Firmware and history are optional extras, and both are read when present.
    document["firmware"] = "1.4.0";
    document["history"] = Json::array(
        {{{"version", "1.3.0"}, {"notes", "Faster start"}}, {{"version", "1.2.9"}, {"notes", "Fixes"}}});
    auto file = read_update_file(document.dump());
    ASSERT_TRUE(file.has_value()) << file.error();
    EXPECT_EQ(file->version, "1.3.0");
    EXPECT_EQ(file->firmware, "1.4.0");
    EXPECT_EQ(file->platforms.at("linux-x86_64-deb").url, "https://example.com/app/vkt_1.3.0_amd64.deb");
    EXPECT_EQ(file->history.size(), 2u);
}

TEST(UpdateFileTest, TheFirstRuleBrokenGivesTheMessage) {
    struct Case {
        const char* name;
        std::string body;
        std::string message;
    };
    // Returns the valid file with one member replaced, so each case breaks exactly that rule.
    auto with = [](const char* key, Json value) {
        auto document = valid_file();
        document[key] = std::move(value);
        return document.dump();
    };
    // The cases follow the order in which the rules are checked, so each body breaks only its own
    // rule and those after it; for example, "1.3" with empty platforms reports the version, which
    // shows that the version is checked before the installers are looked at.
    const Case cases[] = {
        {"too large", std::string(65537, ' '), "the update file is too large"},
        {"not JSON", "{", "the update file isn't valid: "},
        {"no version",
         [] {
             auto d = valid_file();
             d.erase("version");
             return d.dump();
         }(),
         "the update file isn't valid: missing field `version`"},
        {"platforms not an object", with("platforms", Json::array()), "the update file isn't valid: "},
        {"bad version before empty platforms", Json{{"version", "1.3"}, {"platforms", Json::object()}}.dump(),
         "the update file has version \"1.3\""},
        {"no installer", with("platforms", Json::object()), "the update file names no installer"},
        {"plain http", with("platforms", {{"linux-x86_64-deb", platform("http://example.com/vkt.deb")}}),
         "the update file's linux-x86_64-deb installer isn't on an https:// address"},
        {"blank signature",
         with("platforms", {{"linux-x86_64-rpm", platform("https://e.com/vkt.rpm", " \n\t")}}),
         "the update file's linux-x86_64-rpm installer has no signature"},
        {"no file name", with("platforms", {{"linux-x86_64-appimage", platform("https://e.com/app/")}}),
         "the update file's linux-x86_64-appimage installer has an unusable file name"},
        {"file name with a space",
         with("platforms", {{"linux-x86_64-appimage", platform("https://e.com/app/VKT%20Pedals.AppImage")}}),
         "the update file's linux-x86_64-appimage installer has an unusable file name"},
    };
    // Messages are matched only by their start, since parser errors add details after the shared
    // text.
    for (const auto& c : cases) {
        auto file = read_update_file(c.body);
        ASSERT_FALSE(file.has_value()) << c.name;
        EXPECT_TRUE(file.error().starts_with(c.message)) << c.name << ": " << file.error();
    }
}

// A repeated key fails the parse, whether in the top object, in platforms or in one platform
// entry, and the error names the key.
TEST(UpdateFileTest, ARepeatedMemberAnywhereIsAPlainParserError) {
    const std::string deb = platform().dump();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"version": "1.3.0", "platforms": {"linux-x86_64-appimage": )" + deb +
             R"(, "linux-x86_64-appimage": )" + deb + "}}",
         "the update file isn't valid: repeated member `linux-x86_64-appimage`"},
        {R"({"version": "1.3.0", "platforms": {"linux-x86_64-deb": {"url": "https://e.com/a.deb", "signature": "c2ln", "url": "https://e.com/b.deb"}}})",
         "the update file isn't valid: repeated member `url`"},
        {R"({"version": "1.3.0", "version": "1.3.0", "platforms": {"linux-x86_64-deb": )" + deb + "}}",
         "the update file isn't valid: repeated member `version`"},
    };
    for (const auto& [body, message] : cases) {
        auto file = read_update_file(body);
        ASSERT_FALSE(file.has_value()) << body;
        EXPECT_EQ(file.error(), message);
    }
}

// The file name is the URL's last path segment and may use letters, digits and _ - . + ~; an empty
// name, "..", a query or a non-ASCII character gives no name.
TEST(UpdateFileTest, PackageFileNamesUseOnlyTheSafeCharacters) {
    EXPECT_EQ(package_file_name("https://e.com/a/VKT_Pedals-1.3.0+b1~x.AppImage"),
              "VKT_Pedals-1.3.0+b1~x.AppImage");
    for (const char* url :
         {"https://e.com/a/", "https://e.com/a/..", "https://e.com/a/b?c=d", "https://e.com/a/é.deb"})
        EXPECT_EQ(package_file_name(url), std::nullopt) << url;
}

TEST(UpdateFileTest, CutsNotesToTheirFirst4000Characters) {
    auto document = valid_file();
    std::string long_notes;
    for (int i = 0; i < 4100; ++i) long_notes += "é";  // two bytes each: characters, not bytes, are counted
    document["notes"] = long_notes;
    document["history"] = Json::array({{{"version", "1.3.0"}, {"notes", long_notes}}});
    auto file = read_update_file(document.dump());
    ASSERT_TRUE(file.has_value());
    // 4000 characters of "é", two bytes each, come to 8000 bytes, both in the notes and in the
    // history entry.
    EXPECT_EQ(file->notes.size(), 8000u);
    EXPECT_EQ(file->history.at(0).notes.size(), 8000u);
}

// A history that cannot be used is dropped without failing the read, and the file's own notes are
// still shown; a wrong shape and unusable contents log different warnings.
TEST(UpdateFileTest, AHistoryThatCannotBeUsedIsDroppedWithAWarning) {
    struct Case {
        const char* name;
        Json history;
        std::string warning;
    };
    const Case cases[] = {
        {"not a list", "1.2.0",
         "App update: the update file's history isn't a list of versions with notes; showing its notes: "},
        {"an entry without notes", Json::array({{{"version", "1.3.0"}}}),
         "App update: the update file's history isn't a list of versions with notes; showing its notes: "},
        {"none has the file's version", Json::array({{{"version", "1.2.9"}, {"notes", "a"}}}),
         "App update: the 1.3.0 update file's history isn't usable; showing its notes"},
        {"an invalid version",
         Json::array({{{"version", "1.3.0"}, {"notes", "a"}}, {{"version", "x"}, {"notes", "b"}}}),
         "App update: the 1.3.0 update file's history isn't usable; showing its notes"},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps one case's warning from matching another's.
        testing::LogCapture log;
        auto document = valid_file();
        document["history"] = c.history;
        auto file = read_update_file(document.dump());
        ASSERT_TRUE(file.has_value()) << c.name;
        EXPECT_TRUE(file->history.empty()) << c.name;
        EXPECT_EQ(file->notes, "Faster start");
        EXPECT_NE(log.text().find(c.warning), std::string::npos) << c.name << "\n" << log.text();
    }
}

}  // namespace
}  // namespace vkt::app_update
