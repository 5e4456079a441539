/*
 * Decodes strict base64 four characters at a time into up to three bytes, taking "=" padding only
 * in the last group and refusing any text other than the one encoding of its bytes.
 */
#include "core/base64.h"

namespace vkt::core {
namespace {

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decode_base64_strict(std::string_view text) {
    // Unpadded text fails here; empty text passes and gives no bytes.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t at = 0; at < text.size(); at += 4) {
        bool last = at + 4 == text.size();
        std::size_t padding = 0;
        if (last && text[at + 3] == '=') padding = text[at + 2] == '=' ? 2 : 1;
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 4 - padding; ++i) {
            int value = sextet(text[at + i]);
            if (value < 0) return std::nullopt;  // also a "=" anywhere but the end
            group = group << 6 | static_cast<std::uint32_t>(value);
        }
        // Missing sextets become zero bits so the group always spans 24 bits: "QQ==" gives
        // 0x410000 and the byte 0x41, while "QR==" leaves 0x1000 in the low bits and is refused.
        group <<= 6 * padding;
        // One "=" leaves 2 unused bits, two leave 4: they must be zero.
        if (padding == 1 && (group & 0xFF) != 0) return std::nullopt;
        if (padding == 2 && (group & 0xFFFF) != 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
    }
    return bytes;
}

}  // namespace vkt::core
