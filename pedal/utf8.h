// The few UTF-8 rules the pedal's name and build-id fields need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vkt::pedal {

// Text with every invalid sequence replaced by U+FFFD, one per maximal invalid part.
std::string utf8_lossy(std::span<const std::uint8_t> bytes);
// The longest start of `text` of at most `max_bytes` bytes that ends on a character boundary.
std::size_t utf8_cut(std::string_view text, std::size_t max_bytes);
// `text` (valid UTF-8) without Unicode white space at either end.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace vkt::pedal
