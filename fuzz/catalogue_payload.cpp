// The firmware list's signed payload: whatever the document, reading it gives entries that keep the rules
// the rest of the program counts on (lower-case digests, reasons of at most 200 characters, known format),
// and each entry writes out as a result object.
#include "firmware/catalogue/catalogue_payload.h"
#include "core/utf8.h"
#include "fuzz/fuzz_support.h"

using namespace vkt;
using namespace vkt::firmware;

namespace {

bool lower_hex(const std::string& text) {
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_log();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto payload = read_catalogue_payload({data, size});
    if (!payload) {
        FUZZ_CHECK(!payload.error().empty());
        return 0;
    }
    FUZZ_CHECK(payload->schema == kSupportedCatalogueSchema);
    for (const auto& entry : payload->firmware) {
        FUZZ_CHECK(lower_hex(entry.sha256) && entry.size <= kMaxCatalogueImageBytes);
        (void)to_json(entry).dump();
    }
    for (const auto& entry : payload->withdrawn) {
        FUZZ_CHECK(lower_hex(entry.sha256) && core::decode_utf8(entry.reason).size() <= kMaxReasonCharacters);
        (void)to_json(entry).dump();
    }
    for (const auto& release : payload->apps) {
        if (release.withdrawn)
            FUZZ_CHECK(core::decode_utf8(release.withdrawn->reason).size() <= kMaxReasonCharacters);
        (void)to_json(release).dump();
    }
    return 0;
}
