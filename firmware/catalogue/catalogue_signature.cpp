#include "firmware/catalogue/catalogue_signature.h"

#include <algorithm>
#include <memory>

#include <openssl/bn.h>
#include <openssl/evp.h>

#include "core/base64.h"
#include "core/build_settings.h"

namespace vkt::firmware {
namespace {

static_assert(vkt::build::kCatalogueContext.size() + 1 == kCatalogueContextBytes,
              "VKT_CATALOGUE_CONTEXT must be 25 ASCII characters");

using BigNumber = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
BigNumber big_number() {
    return BigNumber(BN_new(), BN_free);
}

}  // namespace

bool is_valid_ed25519_public_key(std::span<const std::uint8_t, 32> key) {
    // OpenSSL takes any 32 bytes as an Ed25519 key and only fails later, at every verification; decoding the
    // point here lets a bad key be left out of the table instead. The encoding is y (255 bits, little endian)
    // and the sign of x in the top bit; the point exists when x^2 = (y^2 - 1) / (d y^2 + 1) has a root mod p.
    std::array<std::uint8_t, 32> y_bytes{};
    std::copy(key.begin(), key.end(), y_bytes.begin());
    const bool x_negative = (y_bytes[31] & 0x80) != 0;
    y_bytes[31] &= 0x7F;

    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
    auto p = big_number(), d = big_number(), y = big_number(), y2 = big_number(), u = big_number(),
         v = big_number(), w = big_number(), exponent = big_number(), tmp = big_number(), one = big_number();
    if (!ctx || !p || !d || !y || !y2 || !u || !v || !w || !exponent || !tmp || !one) return false;

    bool ok = BN_one(one.get()) && BN_set_bit(p.get(), 255) && BN_sub_word(p.get(), 19) &&
              BN_lebin2bn(y_bytes.data(), static_cast<int>(y_bytes.size()), y.get());
    if (!ok || BN_cmp(y.get(), p.get()) >= 0) return false;  // y must be below p

    // d = -121665 / 121666 mod p
    ok = BN_set_word(tmp.get(), 121666) && BN_mod_inverse(d.get(), tmp.get(), p.get(), ctx.get()) &&
         BN_set_word(tmp.get(), 121665) && BN_sub(tmp.get(), p.get(), tmp.get()) &&
         BN_mod_mul(d.get(), d.get(), tmp.get(), p.get(), ctx.get()) &&
         BN_mod_sqr(y2.get(), y.get(), p.get(), ctx.get()) &&
         BN_mod_sub(u.get(), y2.get(), one.get(), p.get(), ctx.get()) &&
         BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), ctx.get()) &&
         BN_mod_add(v.get(), v.get(), one.get(), p.get(), ctx.get()) &&
         BN_mod_inverse(tmp.get(), v.get(), p.get(), ctx.get()) &&
         BN_mod_mul(w.get(), u.get(), tmp.get(), p.get(), ctx.get());
    if (!ok) return false;
    if (BN_is_zero(w.get())) return !x_negative;  // x = 0 has no negative form

    // Euler's criterion: w is a square mod p when w^((p-1)/2) = 1.
    ok = BN_sub(exponent.get(), p.get(), one.get()) && BN_rshift1(exponent.get(), exponent.get()) &&
         BN_mod_exp(tmp.get(), w.get(), exponent.get(), p.get(), ctx.get());
    return ok && BN_is_one(tmp.get());
}

std::vector<TrustedKey> trusted_keys_from(
    std::span<const std::pair<std::string_view, std::string_view>> table) {
    std::vector<TrustedKey> keys;
    for (const auto& [id, text] : table) {
        auto bytes = core::decode_base64_strict(text);
        if (!bytes || bytes->size() != 32) continue;
        TrustedKey key{std::string(id), {}};
        std::copy(bytes->begin(), bytes->end(), key.public_key.begin());
        if (is_valid_ed25519_public_key(key.public_key)) keys.push_back(std::move(key));
    }
    return keys;
}

std::vector<TrustedKey> built_in_trusted_keys() {
    const std::pair<std::string_view, std::string_view> table[] = {
        {kCatalogueKeyId, vkt::build::kCataloguePublicKey}};
    return trusted_keys_from(table);
}

std::string built_in_context_label() {
    return std::string(vkt::build::kCatalogueContext) + "\n";
}

bool verify_catalogue_signature(const TrustedKey& key, std::string_view context_label,
                                std::span<const std::uint8_t> payload,
                                std::span<const std::uint8_t> signature) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> public_key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.public_key.data(), key.public_key.size()),
        EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!public_key || !ctx) return false;
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, public_key.get()) != 1) return false;
    // Ed25519 signs the message in one piece, so label and payload are joined first.
    std::vector<std::uint8_t> message(context_label.begin(), context_label.end());
    message.insert(message.end(), payload.begin(), payload.end());
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) ==
           1;
}

}  // namespace vkt::firmware
