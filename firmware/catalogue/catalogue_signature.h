// Who may sign the firmware list: the trusted Ed25519 keys by key id, and the context label that the
// signature covers before the payload bytes, so that a signature made for another purpose never passes.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vkt::firmware {

inline constexpr std::string_view kCatalogueKeyId = "catalogue-1";
inline constexpr std::size_t kCatalogueContextBytes = 26;

struct TrustedKey {
    std::string id;
    std::array<std::uint8_t, 32> public_key{};
};

// The entries of `table` (key id, base64 of the 32 key bytes) whose key is a valid Ed25519 public key; the
// others are left out, as if they were not there.
std::vector<TrustedKey> trusted_keys_from(
    std::span<const std::pair<std::string_view, std::string_view>> table);
// The one key this build trusts: "catalogue-1" with the key fixed at build time.
std::vector<TrustedKey> built_in_trusted_keys();
// The build's context label: its 25 characters and the line feed that ends it.
std::string built_in_context_label();

// Does the 32-byte text decode to a point of the Ed25519 curve (RFC 8032, 5.1.3)?
bool is_valid_ed25519_public_key(std::span<const std::uint8_t, 32> key);

// Is `signature` the key's Ed25519 signature over `context_label` followed directly by `payload`?
bool verify_catalogue_signature(const TrustedKey& key, std::string_view context_label,
                                std::span<const std::uint8_t> payload,
                                std::span<const std::uint8_t> signature);

}  // namespace vkt::firmware
