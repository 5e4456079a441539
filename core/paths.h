// The per-user folders, by the XDG base directory rules: data, cache and the log folder.
#pragma once

#include <filesystem>

namespace vkt::core {

std::filesystem::path data_dir();   // $XDG_DATA_HOME/com.vektorik.configurator
std::filesystem::path cache_dir();  // $XDG_CACHE_HOME/com.vektorik.configurator
std::filesystem::path log_dir();    // $XDG_STATE_HOME/com.vektorik.configurator/logs

}  // namespace vkt::core
