#include "core/json_parse.h"

#include <fmt/format.h>

namespace vkt::core {

std::optional<std::string> json_nesting_problem(std::string_view text) {
    std::size_t depth = 0;
    bool in_text = false;
    bool escaped = false;
    for (char c : text) {
        if (in_text) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_text = false;
            continue;
        }
        switch (c) {
            case '"':
                in_text = true;
                break;
            case '[':
            case '{':
                if (++depth > kMostJsonNesting)
                    return fmt::format("arrays and objects nested deeper than {} levels", kMostJsonNesting);
                break;
            case ']':
            case '}':
                // A stray closing bracket is the parser's to report.
                if (depth > 0) --depth;
                break;
            default:
                break;
        }
    }
    return std::nullopt;
}

std::string json_parser_message(const std::exception& error) {
    std::string_view text = error.what();
    if (!text.empty() && text.front() == '[') {
        auto end = text.find("] ");
        if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

Outcome<Json> parse_json(std::string_view text) {
    if (auto problem = json_nesting_problem(text)) return Outcome<Json>::error(std::move(*problem));
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& error) {
        return Outcome<Json>::error(json_parser_message(error));
    }
}

}  // namespace vkt::core
