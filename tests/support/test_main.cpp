// Every test executable runs with its per-user folders in a fresh temporary folder, so that no test reads
// or writes the developer's own files.
#include <cstdlib>
#include <filesystem>

#include <gmock/gmock.h>

#include "core/logger.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    vkt::testing::TempDir home;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"}) {
        auto folder = home.path() / variable;
        std::filesystem::create_directories(folder);
        setenv(variable, folder.c_str(), 1);
    }
    int status = RUN_ALL_TESTS();
    vkt::core::log::close();
    return status;
}
