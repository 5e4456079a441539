// The licence notices that the build writes beside the program name every package the interface ships, at
// the version the lock file pins, so that a new or updated dependency cannot ship without its notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/json.h"
#include "support/source_tree.h"

namespace vkt {
namespace {

const std::filesystem::path kSourceRoot = testing::source_tree();
const std::filesystem::path kBuildRoot = VKT_BUILD_DIR;

std::string read(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(LicenceNotices, NameEveryRuntimePackageOfTheInterface) {
    auto notices = read(kBuildRoot / "licenses/THIRD-PARTY-NOTICES.txt");
    auto lock = Json::parse(read(kSourceRoot / "ui/package-lock.json"));
    ASSERT_FALSE(notices.empty());
    ASSERT_TRUE(lock.at("packages").contains("node_modules/react"));
    for (const auto& [key, package] : lock.at("packages").items()) {
        if (key.empty() || package.value("dev", false) || package.value("devOptional", false)) continue;
        auto name = key.substr(key.rfind("node_modules/") + 13);
        auto line = "\n  " + name + " " + package.at("version").get<std::string>() + ": ";
        EXPECT_NE(notices.find(line), std::string::npos) << "no notice for " << name;
    }
}

}  // namespace
}  // namespace vkt
