// The firmware list's envelope as it comes from the server: strict JSON, strict base64 of the payload and of
// the signature, the Ed25519 check over the context label and the payload. With the development key that
// signed the seeds, a mutated list reaches every check; a list that passes carries its payload's entries.
// The key check and the signature check also take keys and signatures made of any bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>

#include "firmware/catalogue/catalogue.h"
#include "fuzz/fuzz_support.h"

using namespace vkt;
using namespace vkt::firmware;

namespace {

// The build's key and label; the seen file lies in a folder that cannot exist, so that no input changes
// what a later one finds.
const CatalogueTrust& trust() {
    static const CatalogueTrust built{built_in_trusted_keys(), built_in_context_label(),
                                      "/dev/null/vkt-fuzz"};
    return built;
}

void any_key_and_signature(FuzzedDataProvider& input) {
    std::string key_text = input.ConsumeRandomLengthString(64);
    const std::pair<std::string_view, std::string_view> table[] = {{"fuzz", key_text}};
    auto keys = trusted_keys_from(table);
    TrustedKey key{"fuzz", {}};
    auto key_bytes = input.ConsumeBytes<std::uint8_t>(32);
    std::copy(key_bytes.begin(), key_bytes.end(), key.public_key.begin());
    (void)is_valid_ed25519_public_key(key.public_key);
    auto signature = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 80));
    auto payload = input.ConsumeRemainingBytes<std::uint8_t>();
    (void)verify_catalogue_signature(keys.empty() ? key : keys.front(), trust().context_label, payload,
                                     signature);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_log();
    FUZZ_CHECK(!trust().keys.empty());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] == 0xFF) {
        FuzzedDataProvider input(data + 1, size - 1);
        any_key_and_signature(input);
        return 0;
    }
    auto list =
        verify_catalogue("https://fuzz.invalid/firmware/catalogue.json", fuzz::as_text(data, size), trust());
    if (!list) {
        FUZZ_CHECK(!list.error().empty());
        return 0;
    }
    FUZZ_CHECK(list->key_id == kCatalogueKeyId);
    (void)catalogue_out_of_date(list->expires, std::chrono::system_clock::now());
    return 0;
}
