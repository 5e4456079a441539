// Little-endian fields: each width read and written at an offset, the low byte first, the bytes around the
// field left alone.
#include "core/bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vkt::core {
namespace {

// One little-endian field: its width in bytes, the value and the bytes it must become.
struct FieldCase {
    std::string name;
    std::size_t width;
    std::uint32_t value;
    std::vector<std::uint8_t> bytes;  // low byte first
};

// Each width is checked with a zero, single-byte patterns, mixed bytes and all ones, so a swapped
// or lost byte shows up.
const std::vector<FieldCase> kCases = {
    {"u16 zero", 2, 0x0000, {0x00, 0x00}},
    {"u16 low byte", 2, 0x00FF, {0xFF, 0x00}},
    {"u16 high byte", 2, 0xFF00, {0x00, 0xFF}},
    {"u16 mixed", 2, 0x1234, {0x34, 0x12}},
    {"u16 all ones", 2, 0xFFFF, {0xFF, 0xFF}},
    {"u24 mixed", 3, 0x123456, {0x56, 0x34, 0x12}},
    {"u24 top byte", 3, 0x800000, {0x00, 0x00, 0x80}},
    {"u24 all ones", 3, 0xFFFFFF, {0xFF, 0xFF, 0xFF}},
    {"u32 mixed", 4, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
    // The top bit must not be lost or sign-extended on the way through int.
    {"u32 top bit", 4, 0x80000000, {0x00, 0x00, 0x00, 0x80}},
    {"u32 all ones", 4, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
    {"u32 high bytes set", 4, 0xFEDCBA98, {0x98, 0xBA, 0xDC, 0xFE}},
};

// Any width other than 2 or 3 reads four bytes, which covers every width in kCases.
std::uint32_t read_field(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
    switch (width) {
        case 2:
            return read_u16_le(bytes, at);
        case 3:
            return read_u24_le(bytes, at);
        default:
            return read_u32_le(bytes, at);
    }
}

// The 16-bit writer takes a uint16_t, so the value is narrowed; the values of width 2 all fit in
// 16 bits.
void write_field(std::span<std::uint8_t> bytes, std::size_t at, std::size_t width, std::uint32_t value) {
    switch (width) {
        case 2:
            write_u16_le(bytes, at, static_cast<std::uint16_t>(value));
            break;
        case 3:
            write_u24_le(bytes, at, value);
            break;
        default:
            write_u32_le(bytes, at, value);
            break;
    }
}

TEST(LittleEndian, ReadsTheLowByteFirst) {
    for (const auto& c : kCases) {
        // At offset 3 the field does not begin the buffer, so code that ignores `at` would read
        // the 0xAA filler.
        for (std::size_t at : {std::size_t{0}, std::size_t{3}}) {
            std::vector<std::uint8_t> buffer(at, 0xAA);
            buffer.insert(buffer.end(), c.bytes.begin(), c.bytes.end());
            buffer.push_back(0xAA);  // a neighbour that must not leak into the field
            EXPECT_EQ(read_field(buffer, at, c.width), c.value) << c.name << " at " << at;
        }
    }
}

TEST(LittleEndian, WritesTheLowByteFirstAndOnlyTheField) {
    for (const auto& c : kCases) {
        for (std::size_t at : {std::size_t{0}, std::size_t{3}}) {
            // Two filler bytes after the field catch any write that runs past its width.
            std::vector<std::uint8_t> buffer(at + c.width + 2, 0xAA);
            write_field(buffer, at, c.width, c.value);
            std::vector<std::uint8_t> expected(at, 0xAA);
            expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
            expected.insert(expected.end(), 2, 0xAA);
            EXPECT_EQ(buffer, expected) << c.name << " at " << at;
        }
    }
}

// 0xFF123456 has a fourth byte 0xFF that must be dropped, so buffer[3] keeps its 0xAA.
TEST(LittleEndian, A24BitWriteKeepsOnlyTheLowThreeBytes) {
    std::array<std::uint8_t, 4> buffer{0, 0, 0, 0xAA};
    write_u24_le(buffer, 0, 0xFF123456);
    EXPECT_EQ(buffer, (std::array<std::uint8_t, 4>{0x56, 0x34, 0x12, 0xAA}));
}

}  // namespace
}  // namespace vkt::core
