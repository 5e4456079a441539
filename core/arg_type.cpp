/*
 * Checks a JSON value against an ArgType and describes the type as a schema object. mismatch walks
 * the type and the value together, recursing into list elements and record fields, and returns the
 * first reason found with where it was found as a prefix; schema recurses the same way. List and
 * record types hold their element or fields behind shared pointers to const data, so copies such
 * as those made by or_null share them.
 */
#include "core/arg_type.h"

#include <cstdint>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/channel.h"

namespace vkt::core {
namespace {

const char* kind_name(const Json& value) {
    return value.type_name();
}

// Unsigned JSON numbers are compared only with max, signed ones with both bounds; floats are
// refused even when whole, so 2.0 is not a u8.
std::optional<std::string> integer_mismatch(const Json& value, const char* type_name, std::int64_t min,
                                            std::uint64_t max) {
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        if (number > max) return fmt::format("integer {} is out of range for {}", number, type_name);
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        auto number = value.get<std::int64_t>();
        if (number < min) return fmt::format("integer {} is out of range for {}", number, type_name);
        // The positive test keeps a negative number from being cast to a huge unsigned value; a
        // positive one such as 5000000000 checked as u32 is refused here.
        if (number > 0 && static_cast<std::uint64_t>(number) > max)
            return fmt::format("integer {} is out of range for {}", number, type_name);
        return std::nullopt;
    }
    if (value.is_number_float())
        return fmt::format("expected {} but found the number {}", type_name, value.dump());
    return fmt::format("expected {} but found {}", type_name, kind_name(value));
}

}  // namespace

ArgType ArgType::list(ArgType element) {
    ArgType type(Kind::List);
    type.element_ = std::make_shared<const ArgType>(std::move(element));
    return type;
}

ArgType ArgType::fixed_list(ArgType element, std::size_t length) {
    ArgType type = list(std::move(element));
    type.length_ = length;
    return type;
}

ArgType ArgType::record(std::vector<Field> fields) {
    ArgType type(Kind::Record);
    type.fields_ = std::make_shared<const std::vector<Field>>(std::move(fields));
    return type;
}

std::optional<std::string> ArgType::mismatch(const Json& value) const {
    // Null passes any nullable type before its kind is looked at, so a nullable list or record
    // accepts null with no check of its elements or fields.
    if (nullable_ && value.is_null()) return std::nullopt;
    switch (kind_) {
        case Kind::U8:
            return integer_mismatch(value, "an unsigned 8-bit integer", 0, UINT8_MAX);
        case Kind::U16:
            return integer_mismatch(value, "an unsigned 16-bit integer", 0, UINT16_MAX);
        case Kind::U32:
            return integer_mismatch(value, "an unsigned 32-bit integer", 0, UINT32_MAX);
        case Kind::U64:
            return integer_mismatch(value, "an unsigned 64-bit integer", 0, UINT64_MAX);
        case Kind::I32:
            return integer_mismatch(value, "a signed 32-bit integer", INT32_MIN, INT32_MAX);
        case Kind::Bool:
            if (value.is_boolean()) return std::nullopt;
            return fmt::format("expected a boolean but found {}", kind_name(value));
        case Kind::Text:
            if (value.is_string()) return std::nullopt;
            return fmt::format("expected a string but found {}", kind_name(value));
        case Kind::Any:
            return std::nullopt;
        case Kind::Channel: {
            // A channel must be an object with exactly one key, and that key must be kChannelKey;
            // any other shape leaves id at end() and the whole value goes into the reason. The id
            // must then be a whole number from 0 to 2^53 - 1.
            auto id = value.is_object() && value.size() == 1 ? value.find(kChannelKey) : value.end();
            if (id == value.end())
                return fmt::format("expected a channel ({{\"{}\": id}}) but found {}", kChannelKey,
                                   value.dump());
            if (auto reason = integer_mismatch(*id, "a channel id", 0, kLargestChannelId))
                return fmt::format("channel: {}", *reason);
            return std::nullopt;
        }
        case Kind::List: {
            if (!value.is_array()) return fmt::format("expected an array but found {}", kind_name(value));
            // The length is checked before any element, and the first failing element ends the
            // scan with its index: a u8 list [1, 300] gives "element 1: integer 300 is out of
            // range for an unsigned 8-bit integer".
            if (length_ && value.size() != *length_)
                return fmt::format("expected an array of {} elements but found {}", *length_, value.size());
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (auto reason = element_->mismatch(value[i]))
                    return fmt::format("element {}: {}", i, *reason);
            }
            return std::nullopt;
        }
        case Kind::Record: {
            if (!value.is_object()) return fmt::format("expected an object but found {}", kind_name(value));
            // Fields are checked in declared order; keys the value has that no field names are not
            // refused, and a field of nullable type must still be present.
            for (const auto& field : *fields_) {
                auto found = value.find(field.key);
                if (found == value.end()) return fmt::format("missing field `{}`", field.key);
                if (auto reason = field.type.mismatch(*found))
                    return fmt::format("field `{}`: {}", field.key, *reason);
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

Json ArgType::schema() const {
    static constexpr std::pair<Kind, const char*> kNames[] = {
        {Kind::U8, "u8"},           {Kind::U16, "u16"},   {Kind::U32, "u32"},      {Kind::U64, "u64"},
        {Kind::I32, "i32"},         {Kind::Bool, "bool"}, {Kind::Text, "text"},    {Kind::Any, "any"},
        {Kind::Channel, "channel"}, {Kind::List, "list"}, {Kind::Record, "record"}};
    Json described = Json::object();
    // The name is found by scanning the table; a kind absent from it would leave "type" unset.
    for (const auto& [kind, name] : kNames) {
        if (kind == kind_) described["type"] = name;
    }
    if (nullable_) described["nullable"] = true;
    if (kind_ == Kind::List) {
        described["of"] = element_->schema();
        if (length_) described["length"] = *length_;
    }
    if (kind_ == Kind::Record) {
        Json fields = Json::object();
        for (const auto& field : *fields_) fields[field.key] = field.type.schema();
        described["fields"] = std::move(fields);
    }
    return described;
}

}  // namespace vkt::core
