// The strict base64 reader of the firmware list and of minisign keys and signatures: standard alphabet, "="
// padding required, no white space, and unused trailing bits must be zero, so that every byte string has
// exactly one accepted text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace vkt::core {

// The decoded bytes, or nothing when `text` breaks a rule.
std::optional<std::vector<std::uint8_t>> decode_base64_strict(std::string_view text);

}  // namespace vkt::core
