#include "services/desktop/window_size.h"

#include <algorithm>

#include "core/logger.h"

namespace vkt::services {
namespace {

// One axis: the frame is whatever the outer size adds to the inner one; a window manager that reports an
// outer size below the inner one has no frame worth subtracting.
int fitted_length(int work_area, int inner, int outer) {
    int frame = std::max(outer - inner, 0);
    int room = std::max(work_area - frame, 0);
    return std::max(std::min(inner, room), 1);
}

}  // namespace

std::optional<PixelSize> fitted_inner_size(PixelSize work_area, PixelSize inner, PixelSize outer) {
    PixelSize fitted{fitted_length(work_area.width, inner.width, outer.width),
                     fitted_length(work_area.height, inner.height, outer.height)};
    if (fitted == inner) return std::nullopt;
    return fitted;
}

void log_fit_failure(std::string_view error) {
    core::log::warn("window_size", "Could not fit the window to the screen: {}", error);
}

}  // namespace vkt::services
