// The strict JSON reader of the maker's documents: a document it accepts is one the plain reader accepts too,
// names no member twice, and writes out to text that reads back the same; the member readers take any value
// of any kind without failing other than with a message.
#include <functional>

#include "core/json_parse.h"
#include "core/strict_json.h"
#include "core/utf8.h"
#include "fuzz/fuzz_support.h"

using namespace vkt;
using namespace vkt::firmware;

namespace {

void read_every_way(const Json& object, const std::string& key) {
    const std::function<void(JsonFields&)> readers[] = {
        [&key](JsonFields& read) { (void)read.text(key); },
        [&key](JsonFields& read) { (void)read.unsigned_number(key); },
        [&key](JsonFields& read) { (void)read.flag(key); },
        [&key](JsonFields& read) { (void)read.array(key); },
        [&key](JsonFields& read) { (void)read.text_or(key, "x"); },
        [&key](JsonFields& read) { (void)read.flag_or(key, true); },
        [&key](JsonFields& read) { (void)read.optional_unsigned(key); },
        [&key](JsonFields& read) { (void)read.array_or_empty(key); },
        [&key](JsonFields& read) { (void)read.text_or_null(key); },
        [&key](JsonFields& read) { (void)read.value_or_null(key); },
    };
    // Each reader on a fresh JsonFields: the first problem would otherwise silence the later readers.
    for (const auto& reader : readers) {
        JsonFields read(object);
        reader(read);
        FUZZ_CHECK(read.ok() || !read.error()->empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = fuzz::as_text(data, size);
    auto strict = parse_strict_json(text);
    auto plain = core::parse_json(text);
    if (!strict) {
        FUZZ_CHECK(!strict.error().empty());
        return 0;
    }
    FUZZ_CHECK(plain && *plain == *strict);
    auto again = parse_strict_json(strict->dump(-1, ' ', false, Json::error_handler_t::replace));
    FUZZ_CHECK(again && *again == *strict);

    if (strict->is_object()) {
        // The first members only: each reader looks its member up from the start, and a document of a
        // thousand members read a thousand ways would slow every other input down.
        std::size_t members_read = 0;
        for (const auto& [key, value] : strict->items())
            if (members_read++ < 4) read_every_way(*strict, key);
        read_every_way(*strict, "absent member");
        for (const auto& [key, value] : strict->items()) {
            if (!value.is_string()) continue;
            std::string cut = first_characters(value.get<std::string>(), 3);
            FUZZ_CHECK(value.get<std::string>().starts_with(cut));
            FUZZ_CHECK(core::decode_utf8(cut).size() <= 3);
        }
    } else {
        JsonFields read(*strict);
        FUZZ_CHECK(!read.ok());
    }
    return 0;
}
