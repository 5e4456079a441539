// The fitting rule, case by case: what shrinks, what stays, and where the frame and the floor of 1 count.
#include "services/desktop/window_size.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace vkt::services {
namespace {

struct FitCase {
    const char* what;
    PixelSize work_area, inner, outer;
    std::optional<PixelSize> expected;
};

void PrintTo(const FitCase& example, std::ostream* out) {
    *out << example.what;
}

class WindowFitting : public ::testing::TestWithParam<FitCase> {};

TEST_P(WindowFitting, GivesTheInnerSizeThatFitsOrLeavesTheWindow) {
    const auto& example = GetParam();
    auto fitted = fitted_inner_size(example.work_area, example.inner, example.outer);
    ASSERT_EQ(fitted.has_value(), example.expected.has_value());
    if (fitted) {
        EXPECT_EQ(fitted->width, example.expected->width);
        EXPECT_EQ(fitted->height, example.expected->height);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Start, WindowFitting,
    ::testing::Values(
        FitCase{"fits with room to spare", {1920, 1050}, {1824, 1000}, {1824, 1037}, std::nullopt},
        FitCase{"fits exactly, frame included", {1824, 1037}, {1824, 1000}, {1824, 1037}, std::nullopt},
        FitCase{"larger than a laptop screen", {1366, 738}, {1824, 1000}, {1824, 1037}, PixelSize{1366, 701}},
        FitCase{
            "only the height is too large", {1920, 900}, {1824, 1000}, {1824, 1037}, PixelSize{1824, 863}},
        FitCase{
            "only the width is too large", {1600, 1200}, {1824, 1000}, {1830, 1030}, PixelSize{1594, 1000}},
        FitCase{"a 2x screen in physical pixels",
                {2560, 1500},
                {3648, 2000},
                {3648, 2074},
                PixelSize{2560, 1426}},
        FitCase{"outer smaller than inner counts as no frame",
                {1000, 700},
                {1824, 1000},
                {1800, 990},
                PixelSize{1000, 700}},
        FitCase{"a frame larger than the work area leaves 1",
                {1000, 700},
                {1824, 1000},
                {2900, 1800},
                PixelSize{1, 1}},
        FitCase{"a work area of nothing leaves 1", {0, 0}, {1824, 1000}, {1824, 1037}, PixelSize{1, 1}},
        FitCase{"never grows a small window", {3840, 2100}, {800, 600}, {800, 637}, std::nullopt}));

}  // namespace
}  // namespace vkt::services
