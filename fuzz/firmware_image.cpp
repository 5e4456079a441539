// Firmware image inspection over any file: the MCUboot header, the TLV areas and their entries, the image
// hash, the embedded firmware information record. An image that passes says what its file is.
#include "firmware/image/firmware_image.h"
#include "core/sha256.h"
#include "fuzz/fuzz_support.h"

using namespace vkt;
using namespace vkt::firmware;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> file(data, size);
    auto info = inspect_image(file);
    if (!info) {
        FUZZ_CHECK(!info.error().empty());
        return 0;
    }
    FUZZ_CHECK(info->size == size && info->sha256 == core::sha256_hex(file));
    if (info->build_id) FUZZ_CHECK(!info->build_id->empty() && info->build_id->size() <= 8);
    (void)to_json(*info).dump();
    return 0;
}
