// Fitting the main window to its monitor at start-up: the rule as a pure function of sizes (physical
// pixels), and the one warning a failed fitting leaves in the log. The window face measures and moves the
// window; nothing here touches a desktop.
#pragma once

#include <optional>
#include <string_view>

namespace vkt::services {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The inner size that lets the window, frame included, fit into `work_area` without growing it, or nothing
// when the window may stay as it is (then it is neither resized nor moved).
std::optional<PixelSize> fitted_inner_size(PixelSize work_area, PixelSize inner, PixelSize outer);

// Fitting is a courtesy: its failure is only logged, and the start goes on.
void log_fit_failure(std::string_view error);

}  // namespace vkt::services
