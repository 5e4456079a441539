/*
 * Decides this installation's package kind and maps a kind to the strings that the interface and
 * the update files' platform keys use.
 */
#include "app_update/package_kind.h"

#include <cstdlib>

#include "app_update/package_kind_setting.h"
#include "core/text.h"

namespace vkt::app_update {

std::optional<PackageKind> detect_package_kind(const char* appimage_variable,
                                               std::string_view recorded_kind) {
    // Any non-empty APPIMAGE wins over the recorded kind, even in a build that recorded deb or
    // rpm.
    if (appimage_variable && *appimage_variable) return PackageKind::AppImage;
    // Case is ignored, so "DEB" or "AppImage" match. Anything else, including empty text, gives no
    // kind, and Nsis is never returned here.
    auto recorded = core::ascii_lower(recorded_kind);
    if (recorded == "deb") return PackageKind::Deb;
    if (recorded == "rpm") return PackageKind::Rpm;
    if (recorded == "appimage") return PackageKind::AppImage;
    return std::nullopt;
}

std::optional<PackageKind> detect_package_kind() {
    return detect_package_kind(std::getenv("APPIMAGE"), build::kPackageKind);
}

Json package_kind_json(std::optional<PackageKind> kind) {
    if (!kind) return nullptr;
    switch (*kind) {
        case PackageKind::Nsis:
            return "nsis";
        case PackageKind::AppImage:
            return "appImage";
        case PackageKind::Deb:
            return "deb";
        case PackageKind::Rpm:
            return "rpm";
    }
    // Reached only for a value outside the four enumerators.
    return nullptr;
}

std::string_view platform_key(PackageKind kind) {
    switch (kind) {
        case PackageKind::Nsis:
            return "windows-x86_64";
        case PackageKind::AppImage:
            return "linux-x86_64-appimage";
        case PackageKind::Deb:
            return "linux-x86_64-deb";
        case PackageKind::Rpm:
            return "linux-x86_64-rpm";
    }
    // Reached only for a value outside the enumerators; the caller then looks up an empty key.
    return "";
}

}  // namespace vkt::app_update
