#include "core/paths.h"

#include <cstdlib>
#include <string>

#include "core/app_identity.h"

namespace vkt::core {
namespace {

std::filesystem::path home_dir() {
    const char* home = std::getenv("HOME");
    return home && *home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
}

// The XDG rules: the variable when it holds an absolute path, else the default below the home folder.
std::filesystem::path base_dir(const char* variable, const char* default_below_home) {
    const char* value = std::getenv(variable);
    if (value && *value && std::filesystem::path(value).is_absolute()) return value;
    return home_dir() / default_below_home;
}

}  // namespace

std::filesystem::path data_dir() {
    return base_dir("XDG_DATA_HOME", ".local/share") / kApplicationId;
}
std::filesystem::path cache_dir() {
    return base_dir("XDG_CACHE_HOME", ".cache") / kApplicationId;
}
std::filesystem::path log_dir() {
    return base_dir("XDG_STATE_HOME", ".local/state") / kApplicationId / "logs";
}

}  // namespace vkt::core
