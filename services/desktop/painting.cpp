/*
 * Decides whether the web view should draw without compositing. Either WebKit variable set in the
 * environment answers false; otherwise the answer is true only when the folder holds no render
 * node.
 */
#include "services/desktop/painting.h"

#include <system_error>

namespace vkt::services {
namespace {

bool has_render_node(const std::filesystem::path& dri_folder) {
    std::error_code error;
    // A missing or unreadable folder sets the error and ends the loop, so it counts as having no
    // render node and leads to drawing without compositing.
    for (std::filesystem::directory_iterator entry(dri_folder, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().starts_with("renderD")) return true;
    }
    return false;
}

}  // namespace

bool draws_without_compositing(const std::filesystem::path& dri_folder,
                               const EnvironmentLookup& environment) {
    if (environment(kCpuPaintingVariable) || environment(kNoCompositingVariable)) return false;
    return !has_render_node(dri_folder);
}

}  // namespace vkt::services
