// minisign public keys and signatures over any text, and the check of a package against the development
// key that signed the seeds. An input is a signature file (or a key file when it starts with "key:"), a NUL
// byte, and the package.
#include "app_update/minisign.h"
#include "core/build_settings.h"
#include "fuzz/fuzz_support.h"

using namespace vkt;
using namespace vkt::app_update;

namespace {

const MinisignPublicKey& development_key() {
    static const MinisignPublicKey key = *read_minisign_public_key(build::kUpdaterPublicKey);
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_CHECK(read_minisign_public_key(build::kUpdaterPublicKey));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input = fuzz::as_text(data, size);
    auto end = input.find('\0');
    std::string_view text = input.substr(0, end);
    std::string_view package = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

    if (text.starts_with("key:")) {
        auto key = read_minisign_public_key(text.substr(4));
        FUZZ_CHECK(key || !key.error().empty());
        return 0;
    }
    auto signature = read_minisign_signature(text);
    if (!signature) {
        FUZZ_CHECK(!signature.error().empty());
        return 0;
    }
    for (const auto& version : trusted_comment_versions(signature->trusted_comment))
        FUZZ_CHECK(version.find_first_of(" \t") == std::string::npos);
    (void)minisign_refusal(development_key(), *signature,
                           {reinterpret_cast<const std::uint8_t*>(package.data()), package.size()});
    return 0;
}
