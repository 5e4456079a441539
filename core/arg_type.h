// The types a command argument may have, and the check that refuses a value outside its type before the
// command runs. A failed check gives the reason that goes into the "invalid args" text.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace vkt::core {

class ArgType {
  public:
    enum class Kind { U8, U16, U32, U64, I32, Bool, Text, Any, Channel, List, Record };
    struct Field;

    static ArgType u8() { return ArgType(Kind::U8); }
    static ArgType u16() { return ArgType(Kind::U16); }
    static ArgType u32() { return ArgType(Kind::U32); }
    static ArgType u64() { return ArgType(Kind::U64); }
    static ArgType i32() { return ArgType(Kind::I32); }
    static ArgType boolean() { return ArgType(Kind::Bool); }
    static ArgType text() { return ArgType(Kind::Text); }
    static ArgType any() { return ArgType(Kind::Any); }
    static ArgType channel() { return ArgType(Kind::Channel); }
    static ArgType list(ArgType element);
    static ArgType fixed_list(ArgType element, std::size_t length);
    // A record: every field is required, keys exactly as named.
    static ArgType record(std::vector<Field> fields);

    // The same type, or null; a missing argument of such a type reads as null.
    ArgType or_null() const {
        ArgType type = *this;
        type.nullable_ = true;
        return type;
    }

    Kind kind() const { return kind_; }
    bool nullable() const { return nullable_; }
    // Why `value` is not of this type, or nothing when it is.
    std::optional<std::string> mismatch(const Json& value) const;
    // The type as the command schema describes it: {"type": "u8" | ... | "list" | "record", "nullable": true
    // when null is allowed, "of" and "length" for a list, "fields" for a record}.
    Json schema() const;

  private:
    explicit ArgType(Kind kind) : kind_(kind) {}
    Kind kind_;
    bool nullable_ = false;
    std::shared_ptr<const ArgType> element_;
    std::optional<std::size_t> length_;
    std::shared_ptr<const std::vector<Field>> fields_;
};

struct ArgType::Field {
    std::string key;
    ArgType type;
};

struct Param {
    std::string key;
    ArgType type;
};

}  // namespace vkt::core
