// How this installation was shipped, which decides the installer an update uses: an AppImage when the
// AppImage runtime says so (APPIMAGE), else the kind the packaging build recorded; a plain build has none and
// does not update itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace vkt::app_update {

enum class PackageKind { Nsis, AppImage, Deb, Rpm };

// APPIMAGE set (not empty): AppImage; otherwise the recorded kind ("deb", "rpm" or "appimage").
std::optional<PackageKind> detect_package_kind(const char* appimage_variable, std::string_view recorded_kind);
// The same for this process and this build.
std::optional<PackageKind> detect_package_kind();

// "nsis", "appImage", "deb" or "rpm"; null for none.
Json package_kind_json(std::optional<PackageKind> kind);
// The key of the kind's entry in an update file's `platforms`.
std::string_view platform_key(PackageKind kind);

}  // namespace vkt::app_update
