// The package signature check against signatures made by the real minisign program.
#include <gtest/gtest.h>

#include <string>

#include "app_update/minisign.h"
#include "app_update/minisign_signer.h"
#include "app_update/updater.h"
#include "core/base64.h"
#include "core/build_settings.h"

namespace vkt::app_update {
namespace {

using testing::MinisignSigner;

// Only the bytes of this text matter to the checks; it is never run.
const std::string kPackage = "#!/bin/sh\necho 'VKT Pedals Configurator 1.3.0'\n";

TEST(MinisignTest, TheBuildsDefaultKeyIsTheDevelopmentKey) {
    auto signer = MinisignSigner::development();
    // The build's default key is the whole development public key file, as base64.
    EXPECT_EQ(std::string(build::kUpdaterPublicKey), signer.public_key_setting());
    EXPECT_TRUE(read_minisign_public_key(build::kUpdaterPublicKey).has_value());
    EXPECT_TRUE(updater_key_configured(build::kUpdaterPublicKey));
    // The not-set marker counts as no key, even with spaces and a newline around it.
    EXPECT_FALSE(updater_key_configured("  VKT_UPDATER_PUBKEY_NOT_SET \n"));
    EXPECT_FALSE(updater_key_configured(" \t"));
}

TEST(MinisignTest, AcceptsBothSignatureFormsOfTheRightPackage) {
    auto signer = MinisignSigner::development();
    for (auto form : {MinisignSigner::Form::Legacy, MinisignSigner::Form::Prehashed}) {
        auto signature =
            signer.sign(kPackage, "timestamp:1700000000\tfile:vkt.AppImage\tversion:1.3.0", form);
        // A result of nullopt means the signature is accepted; any refusal comes back as a value.
        EXPECT_EQ(signature_refusal(signer.public_key_setting(), signature, kPackage, "1.3.0"), std::nullopt);
        // The signature file's own text is read as well as its base64.
        auto decoded = core::decode_base64_strict(signature);
        ASSERT_TRUE(decoded);
        std::string text(decoded->begin(), decoded->end());
        EXPECT_EQ(signature_refusal(signer.public_key_setting(), text, kPackage, "1.3.0"), std::nullopt);
        // A trusted comment that names no version (minisign's default) binds no version.
        auto plain = signer.sign(kPackage, "timestamp:1700000000\tfile:vkt.AppImage", form);
        EXPECT_EQ(signature_refusal(signer.public_key_setting(), plain, kPackage, "1.3.0"), std::nullopt);
    }
}

TEST(MinisignTest, RefusesWhatIsNotTheSignedPackageOfTheOfferedVersion) {
    testing::TempDir folder;
    auto signer = MinisignSigner::development();
    auto stranger = MinisignSigner::generated(folder.path());
    std::string tampered = kPackage;
    // XOR with 0x01 flips the lowest bit of byte 10.
    tampered[10] ^= 0x01;

    auto signed_prehashed = signer.sign(kPackage, "version:1.3.0");
    auto signed_legacy = signer.sign(kPackage, "version:1.3.0", MinisignSigner::Form::Legacy);
    auto signed_older = signer.sign(kPackage, "timestamp:1\tversion:1.2.9");

    // A signature whose trusted comment was edited after signing: its global signature no longer matches.
    std::string edited;
    {
        auto decoded = core::decode_base64_strict(signed_prehashed);
        ASSERT_TRUE(decoded);
        std::string text(decoded->begin(), decoded->end());
        auto at = text.find("version:1.3.0");
        ASSERT_NE(at, std::string::npos);
        // 13 is the length of "version:1.3.0"; the new text has the same length, so only that
        // version changes.
        text.replace(at, 13, "version:1.3.1");
        edited = testing::to_base64(text);
    }

    struct Case {
        const char* name;
        std::string key;
        std::string signature;
        std::string package;
        std::string offered;
    };
    const Case cases[] = {
        {"a byte of the package changed (prehashed)", signer.public_key_setting(), signed_prehashed, tampered,
         "1.3.0"},
        {"a byte of the package changed (legacy)", signer.public_key_setting(), signed_legacy, tampered,
         "1.3.0"},
        {"signed by another key", signer.public_key_setting(), stranger.sign(kPackage, "version:1.3.0"),
         kPackage, "1.3.0"},
        {"checked against another key", stranger.public_key_setting(), signed_prehashed, kPackage, "1.3.0"},
        {"trusted comment edited", signer.public_key_setting(), edited, kPackage, "1.3.1"},
        {"an older package offered as a newer version", signer.public_key_setting(), signed_older, kPackage,
         "1.3.0"},
        {"not a signature", signer.public_key_setting(), "bm90IGEgc2lnbmF0dXJl", kPackage, "1.3.0"},
    };
    // Every case must be refused; nullopt would mean it was accepted.
    for (const auto& c : cases)
        EXPECT_NE(signature_refusal(c.key, c.signature, c.package, c.offered), std::nullopt) << c.name;
}

TEST(MinisignTest, ReadsTheVersionFieldsOfATrustedComment) {
    EXPECT_EQ(trusted_comment_versions("timestamp:1\tfile:a.deb\tversion:1.3.0"),
              std::vector<std::string>{"1.3.0"});
    // Fields split on spaces as well as tabs, and each version field is returned in order.
    EXPECT_EQ(trusted_comment_versions("version:1.3.0 version:1.4.0"),
              (std::vector<std::string>{"1.3.0", "1.4.0"}));
    EXPECT_TRUE(trusted_comment_versions("timestamp:1\tfile:a.deb\thashed").empty());
    // The key must be exactly "version"; a longer key that ends in it doesn't count.
    EXPECT_TRUE(trusted_comment_versions("myversion:1.0.0").empty());
}

}  // namespace
}  // namespace vkt::app_update
