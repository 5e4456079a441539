#include "core/json_parse.h"

namespace vkt::core {

std::string json_parser_message(const std::exception& error) {
    std::string_view text = error.what();
    if (!text.empty() && text.front() == '[') {
        auto end = text.find("] ");
        if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

Outcome<Json> parse_json(std::string_view text) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& error) {
        return Outcome<Json>::error(json_parser_message(error));
    }
}

}  // namespace vkt::core
