// The UTF-8 helpers over any bytes: the lossy text is valid and stable, decoding and encoding are inverse on
// valid text, cuts land on character boundaries and trimming is idempotent.
#include "core/utf8.h"
#include "fuzz/fuzz_support.h"

using namespace vkt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes = fuzz::as_text(data, size);
    std::string text = core::utf8_lossy(bytes);
    FUZZ_CHECK(core::utf8_lossy(text) == text);
    FUZZ_CHECK((text == bytes) == (core::encode_utf8(core::decode_utf8(bytes)) == bytes));
    std::u32string codes = core::decode_utf8(text);
    FUZZ_CHECK(core::encode_utf8(codes) == text);

    for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{15}, size / 2, size}) {
        std::size_t cut = core::utf8_cut(text, limit);
        FUZZ_CHECK(cut <= text.size() && (cut <= limit || limit >= text.size()));
        std::string_view start = std::string_view(text).substr(0, cut);
        FUZZ_CHECK(core::utf8_lossy(start) == start);
    }

    std::string_view trimmed = core::trim_unicode_space(text);
    FUZZ_CHECK(core::trim_unicode_space(trimmed) == trimmed);
    FUZZ_CHECK(core::utf8_lossy(trimmed) == trimmed);
    return 0;
}
