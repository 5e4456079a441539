/*
 * Reads minisign public keys and signatures, given as raw files or as base64 of them, and checks a
 * package against them with OpenSSL's Ed25519 and BLAKE2b-512. The readers cut out fixed fields
 * only after checking sizes and tags. minisign_refusal then checks the key id, the package
 * signature (over the package, or over its digest when prehashed) and the global signature over
 * the trusted comment. It returns the first refusal, or nothing when all pass.
 */
#include "app_update/minisign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/base64.h"
#include "core/expected.h"
#include "core/text.h"

namespace vkt::app_update {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Splits on newlines, dropping a trailing carriage return from each line. Empty lines in between
// are kept, and a final newline adds no empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// A text that is either base64 of a minisign file or the file itself: the file's text.
std::string file_text(std::string_view text) {
    text = core::trim(text);
    if (text.starts_with(kUntrustedPrefix)) return std::string(text);
    auto decoded = core::decode_base64_strict(text);
    // Text that is neither a file nor strict base64 is returned trimmed, so the line checks that
    // follow refuse it.
    if (!decoded) return std::string(text);
    return std::string(decoded->begin(), decoded->end());
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& target, const std::vector<std::uint8_t>& source,
               std::size_t from) {
    // Copies N bytes starting at `from`. Callers check the source size first, since every byte up
    // to from plus N must exist.
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(from), N, target.begin());
}

bool ed25519_verify(const std::array<std::uint8_t, 32>& key, std::span<const std::uint8_t> message,
                    std::span<const std::uint8_t, 64> signature) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> public_key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!public_key || !context) return false;
    // Ed25519 hashes internally, so no digest is given and the one-shot DigestVerify is used. Any
    // allocation or init failure counts as not verified.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, public_key.get()) != 1) return false;
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(),
                            message.size()) == 1;
}

std::optional<std::array<std::uint8_t, 64>> blake2b512(std::span<const std::uint8_t> data) {
    std::array<std::uint8_t, 64> digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_blake2b512(), nullptr) != 1 ||
        length != digest.size())
        return std::nullopt;
    return digest;
}

}  // namespace

core::Expected<MinisignPublicKey> read_minisign_public_key(std::string_view text) {
    auto file = file_text(text);
    std::string_view key_line;
    for (auto line : lines_of(file)) {
        line = core::trim(line);
        if (!line.empty() && !line.starts_with(kUntrustedPrefix)) {
            key_line = line;
            break;
        }
    }
    auto bytes = core::decode_base64_strict(key_line);
    // The 42 bytes are the two-letter tag Ed, the key id from offset 2 and the 32-byte key from
    // offset 10.
    if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
        return std::unexpected("the updater key isn't a minisign public key");
    MinisignPublicKey key;
    copy_into(key.key_id, *bytes, 2);
    copy_into(key.key, *bytes, 10);
    return key;
}

core::Expected<MinisignSignature> read_minisign_signature(std::string_view text) {
    auto file = file_text(text);
    auto lines = lines_of(file);
    if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix))
        return std::unexpected("the signature isn't a minisign signature");
    auto signature = core::decode_base64_strict(core::trim(lines[1]));
    // The 74 bytes are a tag of Ed (signed over the package) or ED (signed over its BLAKE2b-512
    // digest), the key id from offset 2 and the 64-byte signature from offset 10.
    if (!signature || signature->size() != 74 || (*signature)[0] != 'E' ||
        ((*signature)[1] != 'd' && (*signature)[1] != 'D'))
        return std::unexpected("the signature line isn't a minisign Ed25519 signature");
    auto global = core::decode_base64_strict(core::trim(lines[3]));
    if (!global || global->size() != 64)
        return std::unexpected("the signature's global signature isn't 64 bytes");

    MinisignSignature result;
    result.prehashed = (*signature)[1] == 'D';
    copy_into(result.key_id, *signature, 2);
    copy_into(result.signature, *signature, 10);
    result.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    copy_into(result.global_signature, *global, 0);
    return result;
}

std::optional<std::string> minisign_refusal(const MinisignPublicKey& key, const MinisignSignature& signature,
                                            std::span<const std::uint8_t> package) {
    if (signature.key_id != key.key_id) return "the package was signed with another key";
    bool valid = false;
    if (signature.prehashed) {
        auto digest = blake2b512(package);
        valid = digest && ed25519_verify(key.key, *digest, signature.signature);
    } else {
        valid = ed25519_verify(key.key, package, signature.signature);
    }
    if (!valid) return "the package's signature doesn't match it";

    // The global signature binds the trusted comment to this signature.
    std::vector<std::uint8_t> signed_comment(signature.signature.begin(), signature.signature.end());
    signed_comment.insert(signed_comment.end(), signature.trusted_comment.begin(),
                          signature.trusted_comment.end());
    // Checked over the 64 signature bytes followed by the comment text, so a changed comment fails
    // here even when the package matched.
    if (!ed25519_verify(key.key, signed_comment, signature.global_signature))
        return "the signature's trusted comment has been altered";
    return std::nullopt;
}

std::vector<std::string> trusted_comment_versions(std::string_view trusted_comment) {
    constexpr std::string_view kField = "version:";
    std::vector<std::string> versions;
    std::size_t at = 0;
    // Fields are cut at each space or tab, and every version: field is collected in order. For
    // example, "file:x version:1.2.0" gives {"1.2.0"}.
    while (at < trusted_comment.size()) {
        auto end = trusted_comment.find_first_of(" \t", at);
        if (end == std::string_view::npos) end = trusted_comment.size();
        auto field = trusted_comment.substr(at, end - at);
        if (field.starts_with(kField)) versions.emplace_back(field.substr(kField.size()));
        // Inside a run of blanks the empty fields match nothing, and stepping past the end ends
        // the loop.
        at = end + 1;
    }
    return versions;
}

}  // namespace vkt::app_update
