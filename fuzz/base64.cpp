// The strict base64 reader: every byte string has exactly one accepted text, so what it accepts must be the
// standard encoding of what it returns.
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "core/base64.h"
#include "fuzz/fuzz_support.h"

using namespace vkt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = fuzz::as_text(data, size);
    auto decoded = core::decode_base64_strict(text);
    if (!decoded) return 0;
    std::string encoded(4 * ((decoded->size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), decoded->data(),
                                 static_cast<int>(decoded->size()));
    encoded.resize(static_cast<std::size_t>(length));
    FUZZ_CHECK(encoded == text);
    return 0;
}
