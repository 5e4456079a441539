// The application's identity, fixed when the program is built.
#pragma once

#include <string_view>

#include "core/build_settings.h"

namespace vkt::core {

inline constexpr std::string_view kProductName = "VKT Pedals Configurator";
inline constexpr std::string_view kApplicationId = "com.vektorik.configurator";
inline constexpr std::string_view kVersion = "1.2.3";
inline constexpr std::string_view kFlashingProgram = "binaries/vkt-dfu-util";

inline constexpr int kWindowWidth = 1824;
inline constexpr int kWindowHeight = 1000;
inline constexpr int kWindowMinWidth = 1075;
inline constexpr int kWindowMinHeight = 768;

// The maker's web site, named by the interface's content security policy.
inline constexpr std::string_view kMakerWebSite = "https://vektorik.com";
inline constexpr std::string_view kServerBaseUrl = build::kServerBaseUrl;

}  // namespace vkt::core
