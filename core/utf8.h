// UTF-8 as the program meets it: bytes from the pedal, a child program or a server that may not be valid
// text, names that must be cut or trimmed by characters, and wide strings from C libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vkt::core {

// Text with every invalid sequence replaced by U+FFFD, one per maximal invalid part.
std::string utf8_lossy(std::string_view bytes);
inline std::string utf8_lossy(std::span<const std::uint8_t> bytes) {
    return utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
// The code points of `text`; invalid parts are left out.
std::u32string decode_utf8(std::string_view text);
// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t code);
std::string encode_utf8(std::u32string_view text);
// The longest start of `text` of at most `max_bytes` bytes that ends on a character boundary.
std::size_t utf8_cut(std::string_view text, std::size_t max_bytes);
// `text` (valid UTF-8) without Unicode white space at either end.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace vkt::core
