// Helpers of the firmware list, rollout and download tests: signing firmware lists with OpenSSL (the
// development key fixture tools/keys/catalogue-1.pem, whose public half is this build's trusted key, or a key
// made in the test) in the envelope the maker publishes, and fresh per-user folders for one test.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"
#include "firmware/catalogue/catalogue_signature.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace vkt::testing {

inline std::string to_base64(std::string_view bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

class CatalogueSigner {
  public:
    static CatalogueSigner development() {
        auto path = source_tree() / "tools" / "keys" / "catalogue-1.pem";
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) throw std::runtime_error("the development catalogue key is missing");
        EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
        std::fclose(file);
        if (!key) throw std::runtime_error("the development catalogue key cannot be read");
        return CatalogueSigner(key);
    }
    static CatalogueSigner generated() {
        EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        if (!key) throw std::runtime_error("OpenSSL could not make an Ed25519 key");
        return CatalogueSigner(key);
    }

    // Base64 of the 32 raw public key bytes, as the build setting holds it.
    std::string public_key_base64() const {
        std::string raw(32, '\0');
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
        return to_base64(raw);
    }

    std::string sign(std::string_view message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        std::string signature(64, '\0');
        std::size_t length = signature.size();
        if (EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
            EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                           reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
            throw std::runtime_error("OpenSSL could not sign");
        return signature;
    }

    // The envelope of `payload`, signed over the context label followed by the payload bytes.
    std::string envelope(std::string_view payload, std::string_view key_id = firmware::kCatalogueKeyId,
                         const std::string& context = firmware::built_in_context_label()) const {
        return Json{{"keyId", key_id},
                    {"payload", to_base64(payload)},
                    {"signature", to_base64(sign(context + std::string(payload)))}}
            .dump();
    }

  private:
    explicit CatalogueSigner(EVP_PKEY* key) : key_(key, EVP_PKEY_free) {}
    std::shared_ptr<EVP_PKEY> key_;
};

// Points the per-user data and cache folders at a fresh temporary folder while it lives, so that the files of
// one test (seen file, release channels, downloads) never meet another's. Create it before the AppFixture.
class FreshUserFolders {
  public:
    FreshUserFolders() {
        for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const char* value = std::getenv(variable);
            saved_.emplace_back(variable, value ? std::optional<std::string>(value) : std::nullopt);
            setenv(variable, (root_.path() / variable).c_str(), 1);
        }
    }
    ~FreshUserFolders() {
        for (const auto& [variable, value] : saved_) {
            if (value)
                setenv(variable, value->c_str(), 1);
            else
                unsetenv(variable);
        }
    }
    FreshUserFolders(const FreshUserFolders&) = delete;
    FreshUserFolders& operator=(const FreshUserFolders&) = delete;

  private:
    TempDir root_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace vkt::testing
