// How the window's web view draws, decided before WebKit starts. On a machine where no GPU can draw for the
// program, WebKit's compositing runs on GL drawn in software (Mesa's llvmpipe): it holds about 100 MiB in the
// window's processes, and the live dashboard paints at a fraction of the display's rate. Without
// compositing WebKit paints the page directly, on the CPU. The rule as a pure function; the window face
// applies it.
#pragma once

#include <filesystem>
#include <functional>

namespace vkt::services {

// The variables WebKit reads to turn compositing off and to paint with Skia on the CPU; an owner who set
// either has chosen how to draw.
inline constexpr const char* kNoCompositingVariable = "WEBKIT_DISABLE_COMPOSITING_MODE";
inline constexpr const char* kCpuPaintingVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

using EnvironmentLookup = std::function<const char*(const char*)>;

// Whether the window should draw without compositing: no DRM render node (renderD*) in `dri_folder`, so no
// GPU draws for this session, and no drawing mode chosen in the environment.
bool draws_without_compositing(const std::filesystem::path& dri_folder, const EnvironmentLookup& environment);

}  // namespace vkt::services
