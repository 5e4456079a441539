// minisign signatures: the public key as the build configures it, the signature file, and the check of a
// package against both. Both signature forms are accepted: the legacy one over the package itself ("Ed") and
// the prehashed one over its BLAKE2b-512 hash ("ED"); the trusted comment is covered by the global signature.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"

namespace vkt::app_update {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
    bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash of the package
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // the text after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};
};

// The key from the build's text: base64 of the whole public key file (comment line and key line), or the key
// line alone.
core::Expected<MinisignPublicKey> read_minisign_public_key(std::string_view text);

// The signature from an update file's text: base64 of the whole signature file, or the file's text itself.
core::Expected<MinisignSignature> read_minisign_signature(std::string_view text);

// Nothing when `signature` is the key's signature over `package` and over its trusted comment; else why not.
std::optional<std::string> minisign_refusal(const MinisignPublicKey& key, const MinisignSignature& signature,
                                            std::span<const std::uint8_t> package);

// The values of the trusted comment's "version:" fields (fields are separated by blanks or tabs).
std::vector<std::string> trusted_comment_versions(std::string_view trusted_comment);

}  // namespace vkt::app_update
