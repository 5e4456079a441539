// Strict reading of the maker's JSON documents (the firmware list, the rollout file, the update file): a
// member given twice makes the document an error rather than the last one silently winning, and each member
// is read with its type, giving the parser message that a rejected document or a skipped entry reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.h"
#include "core/json.h"

namespace vkt::firmware {

// The document in `text`; the error is the parser's message, "repeated member `NAME`" for an object that
// names a member twice (anywhere in the document), or the shape problem (json_parse.h).
core::Expected<Json> parse_strict_json(std::string_view text);

// Reads the members of one object. The first problem met is kept (`error()`) and later reads answer empty
// values, so that a reader reads every member and then checks once.
class JsonFields {
  public:
    explicit JsonFields(const Json& value);

    const std::optional<std::string>& error() const { return error_; }
    bool ok() const { return !error_; }

    // Required members.
    std::string text(std::string_view key);
    std::uint64_t unsigned_number(std::string_view key);
    bool flag(std::string_view key);
    const Json& array(std::string_view key);
    // Optional members: absent reads as `fallback`; present, it must have the type (null included).
    std::string text_or(std::string_view key, std::string fallback);
    bool flag_or(std::string_view key, bool fallback);
    std::optional<std::uint64_t> optional_unsigned(std::string_view key);
    const Json& array_or_empty(std::string_view key);
    // Optional members that may also be null: absent or null reads as nothing.
    std::optional<std::string> text_or_null(std::string_view key);
    // The member as it is (absent reads as null), for an object read by its own JsonFields.
    const Json& value_or_null(std::string_view key);

  private:
    const Json* member(std::string_view key, bool required);
    // The member when present and of the kind `fits` accepts; otherwise nothing, and a missing required
    // member or a wrong kind is the error.
    const Json* typed_member(std::string_view key, bool required, bool (*fits)(const Json&),
                             std::string_view expected);
    std::optional<std::uint64_t> unsigned_member(std::string_view key, bool required);
    void fail(std::string message);
    void wrong_type(std::string_view key, const Json& found, std::string_view expected);

    const Json* object_ = nullptr;
    std::optional<std::string> error_;
};

// Cuts `text` to its first `limit` characters (Unicode code points, not bytes).
std::string first_characters(const std::string& text, std::size_t limit);

}  // namespace vkt::firmware
