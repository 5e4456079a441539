/*
 * Checks draws_without_compositing against a temporary dri folder and an environment lookup built
 * from each table row. The table expects true only when no render node is present and neither
 * painting variable is set. Each row creates its folder entries, maps its variables, and compares
 * the answer.
 */
#include "services/desktop/painting.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vkt::services {
namespace {

struct PaintingCase {
    const char* name;
    std::vector<std::string> dri_entries;  // empty: the folder is missing
    std::map<std::string, std::string> environment;
    bool without_compositing;
};

class Painting : public ::testing::TestWithParam<PaintingCase> {};

TEST_P(Painting, WithoutCompositingOnlyWithoutARenderNodeAndWithoutAChoiceOfTheOwner) {
    const auto& c = GetParam();
    vkt::testing::TempDir temp;
    auto dri = temp.path() / "dri";
    // A row listing only "." makes an empty folder; an empty list leaves the folder absent.
    if (!c.dri_entries.empty()) std::filesystem::create_directory(dri);
    for (const auto& entry : c.dri_entries)
        if (entry != ".") std::ofstream(dri / entry) << "";
    // Answers like getenv: the row's value, or null for a variable the row does not set.
    auto lookup = [&c](const char* name) -> const char* {
        auto found = c.environment.find(name);
        return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(draws_without_compositing(dri, lookup), c.without_compositing);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Painting,
    ::testing::Values(PaintingCase{"NoDriFolder", {}, {}, true},
                      PaintingCase{"EmptyDriFolder", {"."}, {}, true},
                      PaintingCase{"DisplayCardWithoutRenderNode", {"card0"}, {}, true},
                      PaintingCase{"RenderNode", {"card0", "renderD128"}, {}, false},
                      PaintingCase{"OwnerChoseCpuPainting", {}, {{kCpuPaintingVariable, "0"}}, false},
                      PaintingCase{"OwnerTurnedCompositingOff", {}, {{kNoCompositingVariable, "1"}}, false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vkt::services
