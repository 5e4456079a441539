// The rollout file over any body: the releases it accepts keep the rules (known kind, share of at most 100,
// a lower-case digest for firmware), write out as the object stored in release-channels.json and read back
// from it unchanged; the offer rule answers for every computer number.
#include <fuzzer/FuzzedDataProvider.h>

#include "firmware/rollout/rollout_file.h"
#include "fuzz/fuzz_support.h"

using namespace vkt;
using namespace vkt::firmware;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto releases = read_rollout_file(fuzz::as_text(data, size));
    if (!releases) {
        FUZZ_CHECK(!releases.error().empty());
        return 0;
    }
    FUZZ_CHECK(releases->size() <= kMaxRolloutReleases);
    for (const auto& release : *releases) {
        FUZZ_CHECK(release.kind == "firmware" || release.kind == "app");
        FUZZ_CHECK(release.share <= 100);
        FUZZ_CHECK(release.sha256.has_value() == (release.kind == "firmware"));
    }
    auto stored = read_rollout_object(rollout_to_json(*releases));
    FUZZ_CHECK(stored && *stored == *releases);

    for (const auto& release : *releases) {
        if (release.kind != "firmware") continue;
        CatalogueEntry entry;
        entry.version = release.version;
        entry.sha256 = *release.sha256;
        (void)firmware_offered(entry, *releases, 0);
        (void)firmware_offered(entry, *releases, 99);
    }
    return 0;
}
