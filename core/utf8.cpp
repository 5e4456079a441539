/*
 * Reads and writes UTF-8 one character at a time. sequence_at uses lead_of's length and
 * second-byte range to split bytes into valid characters and maximal invalid parts. utf8_lossy
 * keeps the valid characters and replaces each invalid part, while decode_utf8 turns valid
 * characters into code points with decode_at and drops the rest. append_utf8 and encode_utf8 go
 * the other way, utf8_cut finds a byte limit that does not split a character, and
 * trim_unicode_space walks inward from both ends, taking its input as valid.
 */
#include "core/utf8.h"

namespace vkt::core {
namespace {

// The bytes appended in place of each invalid part, so a run of bad bytes that belongs to one
// sequence yields a single replacement.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_continuation(std::uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of a sequence that starts with `lead` and the range its second byte must lie in (which
// excludes overlong forms, surrogates and code points above U+10FFFF); length 0 for a byte that cannot
// start one.
struct Lead {
    std::size_t length;
    std::uint8_t second_min, second_max;
};
// Narrowing only the second byte is enough: after 0xE0 it must be 0xA0 to 0xBF, so the overlong E0
// 80 80 fails at its second byte, and after 0xED it stops at 0x9F to keep surrogates out.
Lead lead_of(std::uint8_t byte) {
    if (byte < 0x80) return {1, 0, 0};
    if (byte >= 0xC2 && byte <= 0xDF) return {2, 0x80, 0xBF};
    if (byte == 0xE0) return {3, 0xA0, 0xBF};
    if (byte == 0xED) return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {3, 0x80, 0xBF};
    if (byte == 0xF0) return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3) return {4, 0x80, 0xBF};
    if (byte == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// The sequence at `start`: its length in bytes and whether it is a valid character. An invalid part is as
// long as the bytes that still fit the sequence its first byte began (at least one).
struct Sequence {
    std::size_t length;
    bool valid;
};
Sequence sequence_at(std::string_view bytes, std::size_t start) {
    Lead lead = lead_of(static_cast<std::uint8_t>(bytes[start]));
    // Continuation bytes, 0xC0, 0xC1 and 0xF5 upward cannot lead, so each is one invalid byte on
    // its own.
    if (lead.length == 0) return {1, false};
    std::size_t length = 1;
    // Also stops at the end of the input, so a truncated E2 82 at the very end is one invalid part
    // of two bytes.
    while (length < lead.length && start + length < bytes.size()) {
        auto next = static_cast<std::uint8_t>(bytes[start + length]);
        bool fits =
            length == 1 ? (next >= lead.second_min && next <= lead.second_max) : is_continuation(next);
        if (!fits) break;
        ++length;
    }
    return {length, length == lead.length};
}

// The length always comes from sequence_at or sequence_length, so the masks only strip marker
// bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
char32_t decode_at(std::string_view text, std::size_t start, std::size_t length) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[start + i]); };
    switch (length) {
        case 1:
            return byte(0);
        case 2:
            return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        case 3:
            return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        default:
            return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                   (byte(3) & 0x3F);
    }
}

std::size_t sequence_length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    return 4;
}

bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        Sequence sequence = sequence_at(bytes, i);
        if (sequence.valid)
            text.append(bytes.substr(i, sequence.length));
        else
            text += kReplacement;
        i += sequence.length;
    }
    return text;
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        Sequence sequence = sequence_at(text, i);
        if (sequence.valid) out.push_back(decode_at(text, i, sequence.length));
        i += sequence.length;
    }
    return out;
}

// The inverse of decode_at: 0xE9 is below 0x800, so it becomes two bytes, 0xC0 | 3 = 0xC3 and 0x80
// | 0x29 = 0xA9.
void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    for (char32_t code : text) append_utf8(out, code);
    return out;
}

// A too-long text is cut by stepping back from the byte at max_bytes over continuation bytes, so
// the cut lands before a lead byte; for C3 A9 with max_bytes 1, text[1] is a continuation and the
// answer is 0.
std::size_t utf8_cut(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text.size();
    std::size_t cut = max_bytes;
    while (cut > 0 && is_continuation(static_cast<std::uint8_t>(text[cut]))) --cut;
    return cut;
}

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t length = sequence_length(static_cast<std::uint8_t>(text[start]));
        if (start + length > text.size() || !is_unicode_space(decode_at(text, start, length))) break;
        start += length;
    }
    std::size_t end = text.size();
    while (end > start) {
        // Finds the last character's lead byte by stepping back over continuation bytes, never
        // below start, so the two scans cannot overlap.
        std::size_t lead = end - 1;
        while (lead > start && is_continuation(static_cast<std::uint8_t>(text[lead]))) --lead;
        if (!is_unicode_space(decode_at(text, lead, end - lead))) break;
        end = lead;
    }
    return text.substr(start, end - start);
}

}  // namespace vkt::core
