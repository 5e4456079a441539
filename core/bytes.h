// Little-endian fields in byte strings: the pedal's reports and the firmware image's headers. The caller has
// checked that the field lies inside `bytes`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vkt::core {

inline std::uint16_t read_u16_le(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
inline std::uint32_t read_u24_le(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16;
}
inline std::uint32_t read_u32_le(std::span<const std::uint8_t> bytes, std::size_t at) {
    return read_u24_le(bytes, at) | std::uint32_t{bytes[at + 3]} << 24;
}

inline void write_u16_le(std::span<std::uint8_t> bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
// The low three bytes of `value`.
inline void write_u24_le(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 3; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void write_u32_le(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace vkt::core
