/*
 * Reads JSON strictly and pulls typed fields out of it. parse_strict_json() applies the shared
 * shape limits, then parses with a callback that tracks the member names of each open object and
 * rejects the first repeated one. JsonFields wraps one object and keeps only its first error;
 * after that, every accessor returns a neutral value (empty text, 0, false, an empty array, null)
 * without looking further, so a caller can read all its fields in a row and check for an error
 * once. first_characters() cuts UTF-8 text after a number of characters, not bytes.
 */
#include "core/strict_json.h"

#include <set>
#include <vector>

#include <fmt/format.h>

#include "core/expected.h"
#include "core/json_parse.h"

namespace vkt::firmware {
namespace {

// Thrown out of the parser's callback: a repeated member ends the parse.
struct RepeatedMember {
    // Carried out of the parser so that the message can name the repeated key.
    std::string key;
};

// Returned by reference for absent members, so both need static storage that outlives every
// JsonFields.
const Json kNull = nullptr;
const Json kEmptyArray = Json::array();

std::string_view type_name(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a floating-point number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        // Covers the remaining value kinds, which plain JSON text does not produce.
        default:
            return "an unknown value";
    }
}

}  // namespace

core::Expected<Json> parse_strict_json(std::string_view text) {
    if (auto problem = core::json_shape_problem(text)) return std::unexpected(std::move(*problem));
    // The member names of each object being read, innermost last.
    std::vector<std::set<std::string>> open_objects;
    // Each object_start pushes a fresh set and each object_end pops it, so a key is always checked
    // against its own object: {"a":1,"b":{"a":2}} passes, while {"a":1,"a":2} fails with repeated
    // member `a`. Returning true keeps every value.
    auto refuse_repeats = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
                open_objects.emplace_back();
                break;
            case Json::parse_event_t::key: {
                auto key = parsed.get<std::string>();
                if (!open_objects.back().insert(key).second) throw RepeatedMember{std::move(key)};
                break;
            }
            case Json::parse_event_t::object_end:
                open_objects.pop_back();
                break;
            default:
                break;
        }
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), refuse_repeats);
    } catch (const RepeatedMember& repeated) {
        // RepeatedMember is not a Json::exception, so it needs its own clause ahead of the
        // parser's errors.
        return std::unexpected(fmt::format("repeated member `{}`", repeated.key));
    } catch (const Json::exception& error) {
        return std::unexpected(core::json_parser_message(error));
    }
}

JsonFields::JsonFields(const Json& value) {
    // object_ stays null, so every later lookup returns nothing and this type error stays the only
    // message.
    if (!value.is_object()) {
        fail(fmt::format("invalid type: {}, expected an object", type_name(value)));
        return;
    }
    object_ = &value;
}

void JsonFields::fail(std::string message) {
    // The first error wins; later failures are dropped.
    if (!error_) error_ = std::move(message);
}

void JsonFields::wrong_type(std::string_view key, const Json& found, std::string_view expected) {
    fail(fmt::format("invalid type for field `{}`: {}, expected {}", key, type_name(found), expected));
}

const Json* JsonFields::member(std::string_view key, bool required) {
    // After a failure nothing else is looked up, so later missing or mistyped fields cannot
    // replace the first message.
    if (error_ || !object_) return nullptr;
    auto found = object_->find(key);
    if (found == object_->end()) {
        if (required) fail(fmt::format("missing field `{}`", key));
        return nullptr;
    }
    return &*found;
}

const Json* JsonFields::typed_member(std::string_view key, bool required, bool (*fits)(const Json&),
                                     std::string_view expected) {
    const Json* value = member(key, required);
    // An absent optional member returns null without an error; a missing required one has already
    // failed in member().
    if (!value || fits(*value)) return value;
    wrong_type(key, *value, expected);
    return nullptr;
}

std::optional<std::uint64_t> JsonFields::unsigned_member(std::string_view key, bool required) {
    const Json* value = member(key, required);
    if (!value) return std::nullopt;
    // For example, -3 gives "invalid value for field `n`: -3, expected an unsigned integer", while
    // 3.5 gives "invalid type for field `n`: a floating-point number, expected an unsigned
    // integer".
    if (!value->is_number_unsigned()) {
        // A negative integer is parsed as signed; it is out of range rather than of the wrong kind.
        if (value->is_number_integer())
            fail(fmt::format("invalid value for field `{}`: {}, expected an unsigned integer", key,
                             value->dump()));
        else
            wrong_type(key, *value, "an unsigned integer");
        return std::nullopt;
    }
    return value->get<std::uint64_t>();
}

namespace {

bool is_text(const Json& value) {
    return value.is_string();
}
bool is_flag(const Json& value) {
    return value.is_boolean();
}
bool is_list(const Json& value) {
    return value.is_array();
}

}  // namespace

std::string JsonFields::text(std::string_view key) {
    const Json* value = typed_member(key, true, is_text, "a string");
    return value ? value->get<std::string>() : std::string();
}

std::uint64_t JsonFields::unsigned_number(std::string_view key) {
    // 0 stands in only when an error has been recorded.
    return unsigned_member(key, true).value_or(0);
}

bool JsonFields::flag(std::string_view key) {
    const Json* value = typed_member(key, true, is_flag, "a boolean");
    return value && value->get<bool>();
}

const Json& JsonFields::array(std::string_view key) {
    const Json* value = typed_member(key, true, is_list, "an array");
    // Lets a caller iterate without checking, even after a failure.
    return value ? *value : kEmptyArray;
}

std::string JsonFields::text_or(std::string_view key, std::string fallback) {
    const Json* value = typed_member(key, false, is_text, "a string");
    // Only an absent member falls back; a present member of the wrong type still fails.
    return value ? value->get<std::string>() : std::move(fallback);
}

bool JsonFields::flag_or(std::string_view key, bool fallback) {
    const Json* value = typed_member(key, false, is_flag, "a boolean");
    return value ? value->get<bool>() : fallback;
}

std::optional<std::uint64_t> JsonFields::optional_unsigned(std::string_view key) {
    return unsigned_member(key, false);
}

const Json& JsonFields::array_or_empty(std::string_view key) {
    const Json* value = typed_member(key, false, is_list, "an array");
    return value ? *value : kEmptyArray;
}

std::optional<std::string> JsonFields::text_or_null(std::string_view key) {
    const Json* value = member(key, false);
    // A null member counts as absent here, unlike in text_or().
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) {
        wrong_type(key, *value, "a string or null");
        return std::nullopt;
    }
    return value->get<std::string>();
}

const Json& JsonFields::value_or_null(std::string_view key) {
    const Json* value = member(key, false);
    // Any value type is accepted; absence gives null.
    return value ? *value : kNull;
}

// For example, "héllo" with limit 2: 'h' counts 1, byte 0xC3 counts 2, continuation byte 0xA9 is
// skipped, and at 'l' the count equals the limit, so the result is the first 3 bytes, "hé". Limit
// 0 gives an empty text, and a shorter text comes back whole.
std::string first_characters(const std::string& text, std::size_t limit) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Every byte that is not a UTF-8 continuation byte starts a character.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
            if (characters == limit) return text.substr(0, at);
            ++characters;
        }
    }
    return text;
}

}  // namespace vkt::firmware
