// Image inspection over images built here byte by byte, one case per message and per rule of the build id
// search and the key lookup.
#include "firmware/image/firmware_image.h"
#include "core/expected.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/sha256.h"
#include "support/app_fixture.h"

namespace vkt::firmware {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes little-endian, low byte first: put_u16(b, 0, 0x1234) sets b[0] to 0x34 and b[1] to 0x12.
// The caller keeps offset + 1 inside `bytes`.
void put_u16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Two 16-bit writes, low half at `offset` and high half at offset + 2, giving four bytes in
// little-endian order.
void put_u32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    put_u16(bytes, offset, static_cast<std::uint16_t>(value));
    put_u16(bytes, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

// A 32-byte key hash; fills 0xA0 to 0xA2 equal the test digests, and any other fill equals none of
// them.
Bytes digest_bytes(std::uint8_t fill) {
    return Bytes(32, fill);
}

// Test digests: key n's public key hash is 32 bytes of 0xA0 + n.
constexpr std::array<std::string_view, 3> kDigests = {
    "a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0",
    "a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1a1",
    "a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2a2",
};

// One TLV entry as encoded; the optional declared length lets a test write a head whose length
// disagrees with the bytes that follow.
struct Tlv {
    std::uint16_t type;
    Bytes value;
    std::optional<std::uint16_t> length = std::nullopt;  // a declared length other than the value's
};

// A SHA-256 entry whose value the builder fills with the correct image hash.
constexpr std::uint16_t kCorrectHash = 0xFFFF;

// An area's entries with optional overrides of its magic and total, used to build broken areas.
struct TlvAreaSpec {
    std::vector<Tlv> entries;
    std::optional<std::uint16_t> magic = std::nullopt;  // default: the right one for the area
    std::optional<std::uint16_t> total = std::nullopt;  // default: the real length
};

// Reserves four bytes for the area head, appends each entry as a four-byte head (type, length) and
// its value, then writes the magic and a total that counts the head. A kCorrectHash entry becomes
// type 0x0010 with `image_hash` as value, so the default unprotected area is 4 + 4 + 32 = 40
// bytes. The protected area is built with an empty hash, so a kCorrectHash entry there has no
// value.
Bytes encode_area(const TlvAreaSpec& area, std::uint16_t magic, const Bytes& image_hash) {
    Bytes bytes(4);
    for (const Tlv& tlv : area.entries) {
        const bool correct = tlv.type == kCorrectHash;
        const Bytes& value = correct ? image_hash : tlv.value;
        Bytes head(4);
        put_u16(head, 0, correct ? 0x0010 : tlv.type);
        put_u16(head, 2, tlv.length.value_or(static_cast<std::uint16_t>(value.size())));
        bytes.insert(bytes.end(), head.begin(), head.end());
        bytes.insert(bytes.end(), value.begin(), value.end());
    }
    put_u16(bytes, 0, area.magic.value_or(magic));
    put_u16(bytes, 2, area.total.value_or(static_cast<std::uint16_t>(bytes.size())));
    return bytes;
}

// The defaults give a valid image: a 32-byte header for 1.4.0 build 42, a 64-byte body of 0x5A, no
// protected area, and an unprotected area holding only the correct hash.
struct ImageSpec {
    std::uint32_t magic = 0x96F3B83D;
    std::uint16_t header_size = 32;
    Bytes header_padding;  // placed right after the 32 header bytes
    std::uint8_t major = 1, minor = 4;
    std::uint16_t revision = 0;
    std::uint32_t build_num = 42;
    Bytes body = Bytes(64, 0x5A);
    std::optional<std::uint32_t> image_size;  // default: the body's length
    std::optional<TlvAreaSpec> protected_area;
    std::optional<std::uint16_t> protected_size;  // default: the protected area's length
    TlvAreaSpec unprotected_area{{{kCorrectHash, {}}}};
    Bytes trailing;
};

// The header is never shorter than 32 bytes, even when header_size says less, so a size of 31
// still has room for every field. header_padding has to fit in header_size - 32 bytes.
Bytes build(const ImageSpec& spec) {
    Bytes file(std::max<std::size_t>(spec.header_size, 32));
    // Fields at fixed offsets: magic 0, header size 8, protected area size 10, image size 12,
    // version bytes 20 and 21, revision 22, build number 24.
    put_u32(file, 0, spec.magic);
    put_u32(file, 4, 0x08020000);
    put_u16(file, 8, spec.header_size);
    put_u32(file, 12, spec.image_size.value_or(static_cast<std::uint32_t>(spec.body.size())));
    file[20] = spec.major;
    file[21] = spec.minor;
    put_u16(file, 22, spec.revision);
    put_u32(file, 24, spec.build_num);
    std::copy(spec.header_padding.begin(), spec.header_padding.end(), file.begin() + 32);
    // The body follows the 32 header bytes, so by default it spans offsets 32 to 95 and the next
    // area starts at 96, the offset the failure messages name.
    file.insert(file.end(), spec.body.begin(), spec.body.end());
    if (spec.protected_area) {
        // The protected area takes magic 0x6908, and its length goes into the header unless
        // protected_size overrides it; without an area the header says 0 unless overridden.
        Bytes area = encode_area(*spec.protected_area, 0x6908, {});
        put_u16(file, 10, spec.protected_size.value_or(static_cast<std::uint16_t>(area.size())));
        file.insert(file.end(), area.begin(), area.end());
    } else {
        put_u16(file, 10, spec.protected_size.value_or(0));
    }
    // The image hash covers header, body and protected area only. It is taken before the
    // unprotected area and trailing bytes are added, so those can change without breaking it.
    core::Sha256Digest hash = core::sha256(file);
    Bytes unprotected = encode_area(spec.unprotected_area, 0x6907, Bytes(hash.begin(), hash.end()));
    file.insert(file.end(), unprotected.begin(), unprotected.end());
    file.insert(file.end(), spec.trailing.begin(), spec.trailing.end());
    return file;
}

// Inspects with kDigests as the known key hashes, in the order dev, key 1, key 2 that the
// KeyLookup cases rely on.
core::Expected<ImageInfo> inspect(const Bytes& file) {
    return inspect_image(file, KeyDigests(kDigests));
}

// A 16-byte build id record: byte 0 is 0x07, byte 1 is 0x02, bytes 2 to 4 the version, byte 7
// zero, and the id copied from byte 8. An id shorter than 8 characters is followed by zeros, one
// of exactly 8 fills the record with no zero, and ids are kept to at most 8.
Bytes record(std::string_view build_id, std::uint8_t major = 1, std::uint8_t minor = 4,
             std::uint8_t patch = 0) {
    Bytes bytes = {0x07, 0x02, major, minor, patch, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::copy(build_id.begin(), build_id.end(), bytes.begin() + 8);
    return bytes;
}

// A body of `size` bytes of 0x5A with `inside` copied at `at`; a 16-byte record at 48 ends exactly
// at the end of the default 64-byte body.
Bytes body_with(const Bytes& inside, std::size_t at = 10, std::size_t size = 64) {
    Bytes body(size, 0x5A);
    std::copy(inside.begin(), inside.end(), body.begin() + static_cast<std::ptrdiff_t>(at));
    return body;
}

// The file comes from a function, so each case's bytes are built when its test runs; `message` is
// the exact expected error.
struct FailureCase {
    std::string name;
    std::function<Bytes()> file;
    std::string message;
};

// Gives test output the case name instead of the struct's contents.
void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class InspectionFailure : public ::testing::TestWithParam<FailureCase> {};

// Each case breaks one rule of an otherwise valid image and expects the whole error text, which
// identifies the step that rejected it.
TEST_P(InspectionFailure, StopsAtTheFirstFailingStepWithItsMessage) {
    auto result = inspect(GetParam().file());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), GetParam().message);
}

// Pads the default image with 0xFF trailing bytes to exactly `size`. Trailing bytes are outside
// the image hash, so only the length differs from a valid image; `size` has to be at least the
// default image's 136 bytes (32 + 64 + 40).
Bytes image_of_size(std::size_t size) {
    ImageSpec spec;
    spec.trailing.resize(size - build(spec).size(), 0xFF);
    return build(spec);
}

// Applies `change` to a default spec and returns the spec, for cases that need it after building,
// such as its body size.
ImageSpec with(const std::function<void(ImageSpec&)>& change) {
    ImageSpec spec;
    change(spec);
    return spec;
}

Bytes built(const std::function<void(ImageSpec&)>& change) {
    return build(with(change));
}

// A protected entry with a four-byte value; an area holding only it is 4 + 4 + 4 = 12 bytes.
const Tlv kProtectedCounter{0x0050, {1, 0, 0, 0}};

INSTANTIATE_TEST_SUITE_P(
    Messages, InspectionFailure,
    ::testing::Values(
        FailureCase{"OneByteOverTheLimit", [] { return image_of_size(204801); },
                    "The file is 204801 bytes; a pedal image is at most 204800 bytes"},
        FailureCase{"ThirtyOneBytes", [] { return Bytes(31, 0); },
                    "The file is too short to be a firmware image"},
        // 32 bytes pass the length test and are read as a header with an empty body.
        FailureCase{"BareHeader",
                    [] {
                        // Cutting to 32 bytes drops the unprotected area that build always
                        // appends.
                        Bytes file = built([](ImageSpec& s) { s.body.clear(); });
                        file.resize(32);
                        return file;
                    },
                    "The image is cut off before its TLV area"},
        FailureCase{"WrongMagic", [] { return built([](ImageSpec& s) { s.magic = 0x96F3B83E; }); },
                    "Not a pedal firmware image (no MCUboot header)"},
        FailureCase{"HeaderSize31", [] { return built([](ImageSpec& s) { s.header_size = 31; }); },
                    "Invalid MCUboot header size 31"},
        FailureCase{"BodyPastTheEnd", [] { return built([](ImageSpec& s) { s.image_size = 0x10000; }); },
                    "The image is cut off"},
        FailureCase{"ProtectedAreaMissing",
                    [] {
                        // The header promises a 12-byte protected area but none is built, and the
                        // file is cut right after the body, so no area bytes remain.
                        auto s = with([](ImageSpec& spec) { spec.protected_size = 12; });
                        Bytes file = build(s);
                        file.resize(32 + s.body.size());
                        return file;
                    },
                    "The image is cut off before its TLV area"},
        FailureCase{"ProtectedAreaWithUnprotectedMagic",
                    [] {
                        // The protected area carries the unprotected area's magic, so no protected
                        // area is accepted at offset 96, and the message shows the magic found
                        // there.
                        return built([](ImageSpec& s) {
                            s.protected_area = TlvAreaSpec{{kProtectedCounter}, 0x6907};
                        });
                    },
                    "No TLV area at offset 96 (magic 0x6907)"},
        FailureCase{"ProtectedAreaShorterThanTheHeaderSays",
                    [] {
                        return built([](ImageSpec& s) {
                            // One empty entry makes a 4 + 4 = 8-byte area while the header claims
                            // 12.
                            s.protected_area = TlvAreaSpec{{{0x0050, {}}}};
                            s.protected_size = 12;
                        });
                    },
                    "The protected TLV area doesn't match the header"},
        FailureCase{"UnprotectedMagicInLowerCaseHex",
                    [] { return built([](ImageSpec& s) { s.unprotected_area.magic = 0xABCD; }); },
                    "No TLV area at offset 96 (magic 0xabcd)"},
        FailureCase{"UnprotectedMagicZeroPadded",
                    [] { return built([](ImageSpec& s) { s.unprotected_area.magic = 0x0007; }); },
                    "No TLV area at offset 96 (magic 0x0007)"},
        FailureCase{"AreaTotalBelowFour",
                    [] { return built([](ImageSpec& s) { s.unprotected_area.total = 3; }); },
                    "The image's TLV area is cut off"},
        FailureCase{"AreaTotalPastTheEnd",
                    [] { return built([](ImageSpec& s) { s.unprotected_area.total = 41; }); },
                    "The image's TLV area is cut off"},
        FailureCase{"EntryHeaderPastTheArea",
                    [] { return built([](ImageSpec& s) {
                             // A total of 7 leaves three bytes after the area head, one short of a
                             // four-byte entry head.
                             s.unprotected_area = {{{0x0050, {}}}, {}, 7};
                         }); },
                    "A TLV runs past the end of the TLV area"},
        FailureCase{"EntryValuePastTheArea",
                    [] {
                        return built([](ImageSpec& s) {
                            // The entry declares 9 bytes but holds 8. With eight trailing bytes a
                            // ninth exists in the file, yet the area's total of 40 + 4 + 8 = 52
                            // ends before it.
                            s.unprotected_area.entries.push_back({0x0024, Bytes(8, 1), 9});
                            s.trailing = Bytes(8, 0);  // the value would fit the file, not the area
                        });
                    },
                    "A TLV runs past the end of the TLV area"},
        FailureCase{"ShortSha256Entry",
                    [] {
                        // A 31-byte hash entry replaces the correct one, so the length rule
                        // rejects it rather than the value.
                        return built([](ImageSpec& s) { s.unprotected_area = {{{0x0010, Bytes(31, 0)}}}; });
                    },
                    "The SHA-256 TLV is 31 bytes"},
        FailureCase{"ShortSha256EntryInTheProtectedArea",
                    [] {
                        return built([](ImageSpec& s) {
                            // The length rule also covers a hash entry in the protected area, here
                            // one byte too long.
                            s.protected_area = TlvAreaSpec{{{0x0010, Bytes(33, 0)}}};
                        });
                    },
                    "The SHA-256 TLV is 33 bytes"},
        FailureCase{"EmptyAreasHaveNoHash",
                    [] {
                        return built([](ImageSpec& s) {
                            // Both areas exist but are empty, 4 bytes each, so there is no hash
                            // entry anywhere.
                            s.protected_area = TlvAreaSpec{};
                            s.unprotected_area = TlvAreaSpec{};
                        });
                    },
                    "The image has no SHA-256 TLV"},
        FailureCase{"BodyChanged",
                    [] {
                        // Byte 40 lies in the body, which starts at 32; flipping it after build
                        // changes bytes the stored hash covers.
                        Bytes file = build(ImageSpec{});
                        file[40] ^= 0x01;
                        return file;
                    },
                    "The image is damaged: its SHA-256 doesn't match"},
        FailureCase{"ProtectedAreaChanged",
                    [] {
                        Bytes file =
                            built([](ImageSpec& s) { s.protected_area = TlvAreaSpec{{kProtectedCounter}}; });
                        // The protected area starts at 96, and its head plus the entry's head take
                        // 8 bytes, so 104 is the first byte of the counter's value, which the
                        // image hash covers.
                        file[96 + 8] ^= 0x01;
                        return file;
                    },
                    "The image is damaged: its SHA-256 doesn't match"},
        // The protected area's entry wins even when only the unprotected one is right.
        FailureCase{"ProtectedHashTakesPrecedence",
                    [] {
                        return built([](ImageSpec& s) {
                            // The protected area holds a 32-byte zero hash while the unprotected
                            // area keeps the correct one.
                            s.protected_area = TlvAreaSpec{{{0x0010, Bytes(32, 0)}}};
                        });
                    },
                    "The image is damaged: its SHA-256 doesn't match"},
        FailureCase{"LaterHashEntryReplacesEarlier",
                    [] {
                        return built([](ImageSpec& s) {
                            // A wrong hash after the correct one in the same area replaces it.
                            s.unprotected_area.entries.push_back({0x0010, Bytes(32, 0)});
                        });
                    },
                    "The image is damaged: its SHA-256 doesn't match"}),
    [](const auto& test) { return test.param.name; });

// Version bytes 2 and 10 with revision 300 give 2.10.300; the record's patch byte must equal the
// revision's low byte, 300 & 0xFF = 44, for rc-7 to be found.
TEST(FirmwareImage, ReportsTheImageInfoInItsJsonOrder) {
    ImageSpec spec;
    spec.major = 2;
    spec.minor = 10;
    spec.revision = 300;
    // 4000000000 is above the signed 32-bit maximum, so the JSON check shows it stays unsigned.
    spec.build_num = 4000000000u;
    spec.body = body_with(record("rc-7", 2, 10, static_cast<std::uint8_t>(300 & 0xFF)));
    // The 0xA1 key hash is the second test digest and names vkt-1.
    spec.unprotected_area.entries.push_back({0x0001, digest_bytes(0xA1)});
    Bytes file = build(spec);

    auto info = inspect(file);
    ASSERT_TRUE(info.has_value()) << info.error();
    // sha256 is the whole file's hash, not the hash stored in the image.
    EXPECT_EQ(to_json(*info).dump(),
              R"({"version":"2.10.300","buildNum":4000000000,"buildId":"rc-7","size":)" +
                  std::to_string(file.size()) + R"(,"sha256":")" + core::sha256_hex(file) +
                  R"(","signingKey":"vkt-1"})");

    // A missing build id and an unknown key are both written as JSON null.
    info->build_id.reset();
    info->signing_key = SigningKey::Unknown;
    EXPECT_EQ(to_json(*info)["buildId"], nullptr);
    EXPECT_EQ(to_json(*info)["signingKey"], nullptr);
}

TEST(FirmwareImage, AcceptsTheLimitsOfEachHeaderRule) {
    // 204800 bytes is the largest accepted size; the failure case one byte over checks the other
    // side.
    auto at_limit = inspect(image_of_size(204800));
    ASSERT_TRUE(at_limit.has_value()) << at_limit.error();
    EXPECT_EQ(at_limit->size, 204800u);

    // A longer header: the body starts at the header size, so the record in the padding is not searched.
    auto padded = inspect(built([](ImageSpec& s) {
        // A 48-byte header leaves 16 bytes of padding, exactly one record.
        s.header_size = 48;
        s.header_padding = record("hdr");
    }));
    ASSERT_TRUE(padded.has_value()) << padded.error();
    EXPECT_EQ(padded->build_id, std::nullopt);

    // An empty body still has a header and an unprotected area, and is accepted.
    auto empty_body = inspect(built([](ImageSpec& s) { s.body.clear(); }));
    ASSERT_TRUE(empty_body.has_value()) << empty_body.error();
}

TEST(FirmwareImage, HashesTheProtectedAreaButNeverTheUnprotectedOne) {
    // build puts the counter under the image hash, so inspection passes only if the protected area
    // is hashed too.
    auto with_protected =
        inspect(built([](ImageSpec& s) { s.protected_area = TlvAreaSpec{{kProtectedCounter}}; }));
    ASSERT_TRUE(with_protected.has_value()) << with_protected.error();

    // Signatures and other entries of the unprotected area may change without touching the image hash.
    auto with_signature = inspect(built([](ImageSpec& s) {
        // Added to the unprotected area after the hash was taken.
        s.unprotected_area.entries.push_back({0x0024, Bytes(64, 0x33)});
    }));
    ASSERT_TRUE(with_signature.has_value()) << with_signature.error();

    // A later hash entry replaces an earlier wrong one in the same area.
    auto corrected = inspect(built([](ImageSpec& s) {
        // The wrong hash goes before the correct one, so the later, correct entry decides.
        s.unprotected_area.entries.insert(s.unprotected_area.entries.begin(), {0x0010, Bytes(32, 0)});
    }));
    ASSERT_TRUE(corrected.has_value()) << corrected.error();
}

// Three trailing bytes raise the size by three and change the whole-file sha256, while both images
// still pass the image hash check.
TEST(FirmwareImage, TrailingBytesCountInSizeAndFileHashOnly) {
    Bytes plain = build(ImageSpec{});
    Bytes trailed = built([](ImageSpec& s) { s.trailing = {1, 2, 3}; });
    auto a = inspect(plain);
    auto b = inspect(trailed);
    ASSERT_TRUE(a.has_value() && b.has_value());
    EXPECT_EQ(b->size, a->size + 3);
    EXPECT_EQ(a->sha256, core::sha256_hex(plain));
    EXPECT_EQ(b->sha256, core::sha256_hex(trailed));
    EXPECT_NE(a->sha256, b->sha256);
}

struct BuildIdCase {
    std::string name;
    Bytes body;
    std::optional<std::string> build_id;
    // 0 matches the record's default patch byte.
    std::uint16_t revision = 0;
};

void PrintTo(const BuildIdCase& c, std::ostream* out) {
    *out << c.name;
}

class BuildIdSearch : public ::testing::TestWithParam<BuildIdCase> {};

// Only the body and revision change; the header stays at 1.4, which a record has to match.
TEST_P(BuildIdSearch, FindsTheFirstRecordOfTheRightShape) {
    auto info = inspect(built([](ImageSpec& s) {
        s.body = GetParam().body;
        s.revision = GetParam().revision;
    }));
    ASSERT_TRUE(info.has_value()) << info.error();
    EXPECT_EQ(info->build_id, GetParam().build_id);
}

Bytes with_byte(Bytes bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
}

Bytes first_bytes(Bytes bytes, std::size_t count) {
    bytes.resize(count);
    return bytes;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// From these cases: a record needs 16 bytes, report id 7, a non-zero layout byte, the header's
// major and minor, the revision's low byte as patch and a zero signing key code byte. Its id must
// be non-empty, hold no space or 0x7F, and have only zeros after its end. The search goes on byte
// by byte past a rejected candidate, and the first good record wins.
INSTANTIATE_TEST_SUITE_P(
    Rules, BuildIdSearch,
    ::testing::Values(
        BuildIdCase{"NoRecord", Bytes(64, 0x5A), std::nullopt},
        BuildIdCase{"ShortBody", first_bytes(record("abc"), 15), std::nullopt},
        BuildIdCase{"BodyIsTheRecord", record("abc"), "abc"},
        BuildIdCase{"EightCharacters", body_with(record("abc12345")), "abc12345"},
        BuildIdCase{"RecordEndsTheBody", body_with(record("x"), 48), "x"},
        BuildIdCase{"PatchIsTheRevisionsLowByte", body_with(record("r", 1, 4, 0x02)), "r", 0x0102},
        BuildIdCase{"OtherMinorVersion", body_with(record("abc", 1, 5)), std::nullopt},
        BuildIdCase{"OtherMajorVersion", body_with(record("abc", 2, 4)), std::nullopt},
        BuildIdCase{"OtherPatch", body_with(record("abc", 1, 4, 1)), std::nullopt},
        BuildIdCase{"ReportIdNot7", body_with(with_byte(record("abc"), 0, 0x08)), std::nullopt},
        BuildIdCase{"LayoutZero", body_with(with_byte(record("abc"), 1, 0)), std::nullopt},
        BuildIdCase{"AnyLayoutButZero", body_with(with_byte(record("abc"), 1, 0xFF)), "abc"},
        BuildIdCase{"SigningKeyCodeSet", body_with(with_byte(record("abc"), 7, 0x10)), std::nullopt},
        BuildIdCase{"EmptyBuildId", body_with(record("")), std::nullopt},
        BuildIdCase{"SpaceInBuildId", body_with(record("ab cd")), std::nullopt},
        BuildIdCase{"ByteAbove7E", body_with(record("ab\x7F")), std::nullopt},
        BuildIdCase{"TextAfterTheZero", body_with(with_byte(record("ab"), 11, 'c')), std::nullopt},
        BuildIdCase{"FirstOfTwoRecords", body_with(concat(record("first"), record("second"))), "first"},
        BuildIdCase{"SkipsABrokenRecordForALaterOne",
                    body_with(concat(with_byte(record("bad"), 7, 1), record("good"))), "good"},
        // The candidate at the leading 0x07 reads the record's own bytes as its version and fails; the record
        // one byte on is found.
        BuildIdCase{"RecordOverlapsARejectedCandidate", body_with(concat(Bytes{0x07}, record("olap"))),
                    "olap"}),
    [](const auto& test) { return test.param.name; });

// Extra unprotected entries go after the correct hash; protected entries, when there are any, make
// a protected area.
struct KeyCase {
    std::string name;
    std::vector<Tlv> unprotected_extra;
    std::vector<Tlv> protected_entries;
    SigningKey key;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}

class KeyLookup : public ::testing::TestWithParam<KeyCase> {};

// to_json must name the key the same way signing_key_json does.
TEST_P(KeyLookup, UsesTheFirstKeyHashOfTheUnprotectedArea) {
    auto info = inspect(built([](ImageSpec& s) {
        for (const Tlv& tlv : GetParam().unprotected_extra) s.unprotected_area.entries.push_back(tlv);
        if (!GetParam().protected_entries.empty())
            s.protected_area = TlvAreaSpec{GetParam().protected_entries};
    }));
    ASSERT_TRUE(info.has_value()) << info.error();
    EXPECT_EQ(info->signing_key, GetParam().key);
    EXPECT_EQ(to_json(*info)["signingKey"], signing_key_json(GetParam().key));
}

// A key hash must be exactly 32 bytes and equal one of kDigests; an unknown first hash gives
// Unknown even when a known one follows, and protected entries never count.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyLookup,
    ::testing::Values(
        KeyCase{"NoKeyHash", {}, {}, SigningKey::Unknown},
        KeyCase{"Development", {{0x0001, digest_bytes(0xA0)}}, {}, SigningKey::Dev},
        KeyCase{"Key1", {{0x0001, digest_bytes(0xA1)}}, {}, SigningKey::Vkt1},
        KeyCase{"Key2", {{0x0001, digest_bytes(0xA2)}}, {}, SigningKey::Vkt2},
        KeyCase{"UnknownDigest", {{0x0001, digest_bytes(0xA3)}}, {}, SigningKey::Unknown},
        KeyCase{"KnownDigestWithAnExtraByte",
                {{0x0001, concat(digest_bytes(0xA1), {0})}},
                {},
                SigningKey::Unknown},
        KeyCase{
            "FirstOfTwo", {{0x0001, digest_bytes(0xA2)}, {0x0001, digest_bytes(0xA0)}}, {}, SigningKey::Vkt2},
        KeyCase{"AnUnknownFirstHashIsNotPassedOver",
                {{0x0001, digest_bytes(0x00)}, {0x0001, digest_bytes(0xA0)}},
                {},
                SigningKey::Unknown},
        KeyCase{"ProtectedKeyHashIgnored", {}, {{0x0001, digest_bytes(0xA1)}}, SigningKey::Unknown},
        KeyCase{"ProtectedKeyHashIgnoredBesideAnother",
                {{0x0001, digest_bytes(0xA2)}},
                {{0x0001, digest_bytes(0xA1)}},
                SigningKey::Vkt2}),
    [](const auto& test) { return test.param.name; });

TEST(FirmwareImage, NamesTheKeysAsMessagesDo) {
    EXPECT_EQ(signing_key_name(SigningKey::Dev), "the development key");
    EXPECT_EQ(signing_key_name(SigningKey::Vkt1), "VKT key 1");
    EXPECT_EQ(signing_key_name(SigningKey::Vkt2), "VKT key 2");
    EXPECT_EQ(signing_key_name(SigningKey::Unknown), "an unknown key");
}

TEST(InspectFirmwareFileCommand, RefusesEveryFileButChecksItsArgumentFirst) {
    testing::AppFixture app;
    // Any well-formed path is refused with the same message, even one that does not exist.
    auto refused = app.call("inspect_firmware_file", {{"path", "/nonexistent/image.bin"}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error_text(), "This build only installs firmware from the firmware list");

    // A non-string path and a missing one fail on the argument itself: the error mentions path and
    // differs from the refusal, so the argument is checked before refusing.
    for (const Json& args : {Json{{"path", 7}}, Json::object()}) {
        auto malformed = app.call("inspect_firmware_file", args);
        ASSERT_FALSE(malformed.ok());
        EXPECT_THAT(malformed.error_text(), ::testing::HasSubstr("path"));
        EXPECT_NE(malformed.error_text(), refused.error_text());
    }
}

}  // namespace
}  // namespace vkt::firmware
