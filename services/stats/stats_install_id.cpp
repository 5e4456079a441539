/*
 * Produces a random version-4 UUID in text form from 16 bytes of the OpenSSL random source.
 */
#include "services/stats/stats_install_id.h"

#include <array>

#include <fmt/format.h>
#include <openssl/rand.h>

namespace vkt::services {

std::optional<std::string> new_install_id() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
    // Setting the version and variant bits leaves 122 random bits. The hyphens before bytes 4, 6,
    // 8 and 10 give the 8-4-4-4-12 grouping.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant bits 10
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += fmt::format("{:02x}", bytes[i]);
    }
    return text;
}

}  // namespace vkt::services
