// Firmware image inspection: checks that a file is a pedal image in the MCUboot format with an intact image
// hash, and says what it holds (version, build number, build id, size, whole-file SHA-256, signing key).
// A pure function over the file's bytes; it logs nothing and stores nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/expected.h"
#include "core/json.h"

namespace vkt::firmware {

// The largest file that can be a pedal image.
inline constexpr std::size_t kMaxImageBytes = 204800;

// The pedal bootloader keys an image can be signed for; the numbers are the key numbers.
enum class SigningKey : std::uint8_t { Dev = 0, Vkt1 = 1, Vkt2 = 2, Unknown = 255 };

// "dev", "vkt-1", "vkt-2", or null for an unknown key.
Json signing_key_json(SigningKey key);
// "the development key", "VKT key 1", "VKT key 2", "an unknown key".
std::string_view signing_key_name(SigningKey key);

// The image info of a successfully inspected file.
struct ImageInfo {
    std::string version;                  // "major.minor.revision"
    std::uint32_t build_num = 0;          // from the header
    std::optional<std::string> build_id;  // from the embedded firmware information record, if found
    std::uint64_t size = 0;               // length of the whole file
    std::string sha256;                   // whole file, 64 lower-case hex digits
    SigningKey signing_key = SigningKey::Unknown;

    bool operator==(const ImageInfo&) const = default;
};

// Object `version`, `buildNum`, `buildId`, `size`, `sha256`, `signingKey`, in this order.
Json to_json(const ImageInfo& info);

// The three stored bootloader key digests (64 lower-case hex digits each), in key-number order.
using KeyDigests = std::span<const std::string_view, 3>;

// Inspects a whole file against the digests this build was configured with.
core::Expected<ImageInfo> inspect_image(std::span<const std::uint8_t> file);
// The same against other digests (tests and tools).
core::Expected<ImageInfo> inspect_image(std::span<const std::uint8_t> file, KeyDigests digests);

// Which known key a key-hash TLV value names; a value that is not 32 bytes never matches.
SigningKey signing_key_for(std::span<const std::uint8_t> key_hash, KeyDigests digests);

}  // namespace vkt::firmware
