// Small text helpers shared by the parsers of files and answers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vkt::core {

// `text` without spaces, tabs, carriage returns and line feeds at either end.
inline std::string_view trim_line_blanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The bytes of a text, for the digest and signature functions that take bytes.
inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace vkt::core
