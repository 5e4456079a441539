// Which embedded file answers a request for the interface. The files come from whichever embedded library
// the program links (find_embedded_file): the built interface in the program, a small test set in the tests.
#pragma once

#include <string_view>

#include "embedded_files.h"

namespace vkt::core::webview {

// The embedded file for a path of the interface's origin (query and fragment already removed); client-side
// routes (paths whose last segment has no file extension) get the entry page. Nothing when there is no such
// file.
const EmbeddedFile* interface_file(std::string_view path);
// The embedded file for a whole address the web view asks its scheme handler for (vkt://app/<path>, its
// escapes decoded), or nothing for another scheme or host, an address that does not parse, or a missing file.
const EmbeddedFile* interface_file_for_address(std::string_view uri);

}  // namespace vkt::core::webview
