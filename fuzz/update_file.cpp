// The application update file over any body: an accepted file has a valid version, at least one installer on
// an https:// address with a file name this program can save, notes cut to 4000 characters, and a history
// that survives the trip through pending-update.json.
#include "app_update/update_file.h"
#include "core/utf8.h"
#include "core/version.h"
#include "fuzz/fuzz_support.h"

using namespace vkt;
using namespace vkt::app_update;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body = fuzz::as_text(data, size);
    if (auto name = package_file_name(body))
        FUZZ_CHECK(name->find('/') == std::string::npos && *name != "..");
    auto file = read_update_file(body);
    if (!file) {
        FUZZ_CHECK(!file.error().empty());
        return 0;
    }
    FUZZ_CHECK(core::is_valid_version(file->version) && !file->platforms.empty());
    for (const auto& [key, entry] : file->platforms)
        FUZZ_CHECK(entry.url.starts_with("https://") && package_file_name(entry.url));
    FUZZ_CHECK(core::decode_utf8(file->notes).size() <= kMaxNotesCharacters);
    auto history = version_notes_from_json(to_json(file->history));
    FUZZ_CHECK(history && *history == file->history);
    return 0;
}
