// Saving a file the interface produced: the size limit, the cleaning of the suggested name and the filter's
// extensions (pure, so that the rules can be checked by themselves), and the save itself through the
// desktop's save dialog.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "core/worker_pool.h"
#include "services/desktop/desktop.h"

namespace vkt::services {

inline constexpr std::size_t kSaveLimitBytes = 10 * 1024 * 1024;

struct SaveRequest {
    std::string suggested_name;
    std::string filter_name;
    std::vector<std::string> extensions;
    std::string contents;
};

// The last part of a path written with "/" or "\", without control characters, the characters most
// desktops refuse in names, surrounding white space and leading dots; "export" when nothing is left.
std::string clean_file_name(std::string_view suggested);
// Each without leading dots, kept when it is then 1 to 10 ASCII letters or digits.
std::vector<std::string> clean_extensions(const std::vector<std::string>& extensions);

// Asks the user where (the dialog waits on a thread of `pool`, never on the caller's executor) and writes
// the contents there, replacing a file. The saved path, or nothing when the user cancelled. Errors: "Could
// not save the file: it is larger than 10 MB", "Could not save the file: {error}", "OS can't spawn worker
// thread: {error}".
core::Expected<std::optional<std::string>> save_file(const SaveRequest& request, core::Desktop& desktop,
                                                     core::WorkerPool& pool);

}  // namespace vkt::services
