// Status changes of the application update as its parts make them: stored, then told to every window.
#pragma once

#include "app_update/app_update.h"
#include "app_update/app_update_status.h"

namespace vkt::app_update {

inline constexpr const char* kModule = "app_update";
// Why a computer without a package kind checks, downloads and installs nothing.
inline constexpr const char* kNoPackageKind = "this platform or package doesn't update itself";

// Stores the status and sends the new view as "app-update://state"; changes are sent in the order stored.
void change_status(UpdateContext& app, Status status);
// Stops any download and drops any downloaded package.
void drop_download(UpdateContext& app);

}  // namespace vkt::app_update
