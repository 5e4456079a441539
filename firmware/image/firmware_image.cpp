/*
 * Reads and checks a pedal image. inspect_image bounds the size, checks the header magic and
 * locates the body, the optional protected TLV area and the unprotected one after it. It compares
 * a SHA-256 over header, body and protected area with the stored hash. It then fills ImageInfo
 * with the header version, build number, a build id found in the body, the whole file's SHA-256
 * and the signing key matched by key hash. read_tlv_area walks one area's entries, and
 * find_build_id scans the body for a record matching the header version.
 */
#include "firmware/image/firmware_image.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "core/build_settings.h"
#include "core/bytes.h"
#include "core/expected.h"
#include "core/sha256.h"
#include "core/version.h"

namespace vkt::firmware {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t kImageMagic = 0x96F3B83D;
constexpr std::size_t kHeaderBytes = 32;
constexpr std::uint16_t kProtectedAreaMagic = 0x6908;
constexpr std::uint16_t kUnprotectedAreaMagic = 0x6907;
constexpr std::size_t kAreaHeaderBytes = 4;
constexpr std::size_t kEntryHeaderBytes = 4;
constexpr std::uint16_t kKeyHashType = 0x0001;
constexpr std::uint16_t kImageHashType = 0x0010;
constexpr std::size_t kImageHashBytes = 32;

// The firmware information record the pedal answers to report 0x07, as it sits in the image body.
constexpr std::size_t kRecordBytes = 16;
constexpr std::uint8_t kRecordReportId = 0x07;
constexpr std::size_t kBuildIdOffset = 8;

struct TlvArea {
    std::optional<Bytes> image_hash;  // the last SHA-256 entry
    std::optional<Bytes> key_hash;    // the first key-hash entry
    std::size_t total = 0;
};

core::Expected<TlvArea> read_tlv_area(Bytes file, std::uint64_t offset, std::uint16_t magic) {
    // offset is 64-bit, so adding the header size cannot wrap for offsets built from the header's
    // 16- and 32-bit fields.
    if (offset + kAreaHeaderBytes > file.size()) {
        return std::unexpected("The image is cut off before its TLV area");
    }
    std::uint16_t found = core::read_u16_le(file, offset);
    if (found != magic) {
        return std::unexpected(fmt::format("No TLV area at offset {} (magic 0x{:04x})", offset, found));
    }
    TlvArea area;
    area.total = core::read_u16_le(file, offset + 2);
    // total counts the 4-byte area header too, so a total below 4 is refused.
    if (area.total < kAreaHeaderBytes || offset + area.total > file.size()) {
        return std::unexpected("The image's TLV area is cut off");
    }
    const std::size_t end = offset + area.total;
    // Each entry is a 2-byte type, a 2-byte length and the value; both the entry header and the
    // value must fit inside the area.
    for (std::size_t position = offset + kAreaHeaderBytes; position < end;) {
        if (position + kEntryHeaderBytes > end) {
            return std::unexpected("A TLV runs past the end of the TLV area");
        }
        std::uint16_t type = core::read_u16_le(file, position);
        std::size_t length = core::read_u16_le(file, position + 2);
        std::size_t value_at = position + kEntryHeaderBytes;
        if (value_at + length > end) {
            return std::unexpected("A TLV runs past the end of the TLV area");
        }
        Bytes value = file.subspan(value_at, length);
        if (type == kImageHashType) {
            if (length != kImageHashBytes) {
                return std::unexpected(fmt::format("The SHA-256 TLV is {} bytes", length));
            }
            area.image_hash = value;
        } else if (type == kKeyHashType && !area.key_hash) {
            area.key_hash = value;
        }
        position = value_at + length;
    }
    return area;
}

bool is_build_id_char(std::uint8_t byte) {
    // Printable ASCII without the space.
    return byte >= 0x21 && byte <= 0x7E;
}

// The build id of a candidate record, when all 16 bytes have the record's shape for this header version.
std::optional<std::string> record_build_id(Bytes record, std::uint8_t major, std::uint8_t minor,
                                           std::uint8_t patch) {
    // Byte 0 is the report id, byte 1 is nonzero, bytes 2 to 4 are the header's major, minor and
    // patch, and byte 7 is zero; bytes 5 and 6 are not checked.
    if (record[0] != kRecordReportId || record[1] == 0 || record[2] != major || record[3] != minor ||
        record[4] != patch || record[7] != 0) {
        return std::nullopt;
    }
    Bytes field = record.subspan(kBuildIdOffset);
    auto text_end = std::find_if_not(field.begin(), field.end(), is_build_id_char);
    // The 8-byte field must open with at least one printable character and hold only zeros after
    // that run: "abc" and five zeros passes, "ab", a zero and "c" fails.
    if (text_end == field.begin() ||
        !std::all_of(text_end, field.end(), [](std::uint8_t b) { return b == 0; })) {
        return std::nullopt;
    }
    return std::string(field.begin(), text_end);
}

std::optional<std::string> find_build_id(Bytes body, std::uint8_t major, std::uint8_t minor,
                                         std::uint8_t patch) {
    // Records may overlap rejected candidates, so every offset is tried.
    for (std::size_t offset = 0; offset + kRecordBytes <= body.size(); ++offset) {
        // The first matching offset wins, scanning from the start of the body.
        if (auto build_id = record_build_id(body.subspan(offset, kRecordBytes), major, minor, patch)) {
            return build_id;
        }
    }
    return std::nullopt;
}

}  // namespace

Json signing_key_json(SigningKey key) {
    switch (key) {
        case SigningKey::Dev:
            return "dev";
        case SigningKey::Vkt1:
            return "vkt-1";
        case SigningKey::Vkt2:
            return "vkt-2";
        case SigningKey::Unknown:
            break;
    }
    // Unknown maps to JSON null.
    return nullptr;
}

std::string_view signing_key_name(SigningKey key) {
    switch (key) {
        case SigningKey::Dev:
            return "the development key";
        case SigningKey::Vkt1:
            return "VKT key 1";
        case SigningKey::Vkt2:
            return "VKT key 2";
        case SigningKey::Unknown:
            break;
    }
    return "an unknown key";
}

Json to_json(const ImageInfo& info) {
    Json json = Json::object();
    json["version"] = info.version;
    json["buildNum"] = info.build_num;
    // null when no record was found in the body.
    json["buildId"] = info.build_id ? Json(*info.build_id) : Json(nullptr);
    json["size"] = info.size;
    json["sha256"] = info.sha256;
    json["signingKey"] = signing_key_json(info.signing_key);
    return json;
}

SigningKey signing_key_for(std::span<const std::uint8_t> key_hash, KeyDigests digests) {
    // Only a 32-byte hash can match. Its hex is compared with digests in the order Dev, Vkt1,
    // Vkt2, so digests must list them in that order.
    if (key_hash.size() != 32) return SigningKey::Unknown;
    const std::string hex = core::to_hex(key_hash);
    static constexpr std::array kKeys = {SigningKey::Dev, SigningKey::Vkt1, SigningKey::Vkt2};
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        if (hex == digests[i]) return kKeys[i];
    }
    return SigningKey::Unknown;
}

core::Expected<ImageInfo> inspect_image(std::span<const std::uint8_t> file) {
    // Uses the digests from the build settings.
    return inspect_image(file, KeyDigests(build::kBootloaderKeyDigests));
}

core::Expected<ImageInfo> inspect_image(std::span<const std::uint8_t> file, KeyDigests digests) {
    // The size cap is checked before anything is read.
    if (file.size() > kMaxImageBytes) {
        return std::unexpected(fmt::format("The file is {} bytes; a pedal image is at most {} bytes",
                                           file.size(), kMaxImageBytes));
    }
    if (file.size() < kHeaderBytes) return std::unexpected("The file is too short to be a firmware image");
    if (core::read_u32_le(file, 0) != kImageMagic)
        return std::unexpected("Not a pedal firmware image (no MCUboot header)");

    // Header fields: header size at 8, protected area size at 10, body size at 12, all
    // little-endian.
    const std::uint16_t header_size = core::read_u16_le(file, 8);
    const std::uint16_t protected_size = core::read_u16_le(file, 10);
    const std::uint32_t image_size = core::read_u32_le(file, 12);
    if (header_size < kHeaderBytes)
        return std::unexpected(fmt::format("Invalid MCUboot header size {}", header_size));
    // Summed in 64 bits so a large image_size cannot wrap; header 32 and image 1000 put the TLV
    // areas at offset 1032.
    const std::uint64_t body_end = std::uint64_t{header_size} + image_size;
    if (body_end > file.size()) return std::unexpected("The image is cut off");

    std::optional<TlvArea> protected_area;
    // The protected area is optional; when present, its own total must equal the header's
    // protected size.
    if (protected_size != 0) {
        auto area = read_tlv_area(file, body_end, kProtectedAreaMagic);
        if (!area) return std::unexpected(area.error());
        if (area->total != protected_size)
            return std::unexpected("The protected TLV area doesn't match the header");
        protected_area = *area;
    }
    // The unprotected area is required and starts right after the protected one (at body_end when
    // protected_size is 0).
    auto unprotected = read_tlv_area(file, body_end + protected_size, kUnprotectedAreaMagic);
    if (!unprotected) return std::unexpected(unprotected.error());

    std::optional<Bytes> image_hash =
        protected_area && protected_area->image_hash ? protected_area->image_hash : unprotected->image_hash;
    if (!image_hash) return std::unexpected("The image has no SHA-256 TLV");
    // The unprotected area holds the signatures, so the image hash never covers it.
    const core::Sha256Digest computed = core::sha256(file.first(body_end + protected_size));
    if (!std::equal(computed.begin(), computed.end(), image_hash->begin(), image_hash->end())) {
        return std::unexpected("The image is damaged: its SHA-256 doesn't match");
    }

    // Version bytes: major at 20, minor at 21, revision at 22 and 23; the build number follows at
    // 24.
    const std::uint8_t major = file[20];
    const std::uint8_t minor = file[21];
    const std::uint16_t revision = core::read_u16_le(file, 22);
    ImageInfo info;
    info.version = core::Version{major, minor, revision}.to_string();
    info.build_num = core::read_u32_le(file, 24);
    info.build_id = find_build_id(file.subspan(header_size, image_size), major, minor,
                                  static_cast<std::uint8_t>(revision & 0xFF));
    info.size = file.size();
    // Covers the whole file, unprotected area included, unlike the integrity check above.
    info.sha256 = core::sha256_hex(file);
    info.signing_key =
        unprotected->key_hash ? signing_key_for(*unprotected->key_hash, digests) : SigningKey::Unknown;
    return info;
}

}  // namespace vkt::firmware
