// The interface's files, compiled into the program so that it serves its pages without a folder on disk.
// The source defining find_embedded_file() is written at build time by the embed_files tool.
#pragma once

#include <string_view>

namespace vkt::core {

struct EmbeddedFile {
    std::string_view path;
    std::string_view mime_type;
    std::string_view bytes;
};

// The interface's built files, by path below the site root without a leading slash ("index.html",
// "assets/index-abc.js"); nullptr if absent.
const EmbeddedFile* find_embedded_file(std::string_view path);

}  // namespace vkt::core
