// SHA-256 (OpenSSL EVP) of a byte string, as the 32 digest bytes or as 64 lower-case hexadecimal digits.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vkt::core {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::span<const std::uint8_t> bytes);
// Convenience for text held in a string (the bytes as they are).
std::string sha256_hex(std::string_view bytes);

// Bytes as lower-case hexadecimal, two digits per byte.
std::string to_hex(std::span<const std::uint8_t> bytes);

}  // namespace vkt::core
