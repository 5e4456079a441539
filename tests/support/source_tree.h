// Where the repository's own files lie (tools, keys, fixtures). The build hands the folder in: __FILE__ is
// no guide, since a compiler cache may rewrite it into a path relative to the build folder.
#pragma once

#include <filesystem>

namespace vkt::testing {

inline std::filesystem::path source_tree() {
    return VKT_SOURCE_DIR;
}

}  // namespace vkt::testing
