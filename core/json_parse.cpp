#include "core/json_parse.h"

#include <vector>

#include <fmt/format.h>

#include "core/expected.h"

namespace vkt::core {

std::optional<std::string> json_shape_problem(std::string_view text) {
    // Per open array or object, innermost last: the commas met at its own level so far, or nothing for an
    // array (its elements are not looked up, so any number of them parses in one pass).
    std::vector<std::optional<std::size_t>> open;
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
                if (open.size() == kMostJsonNesting)
                    return fmt::format("arrays and objects nested deeper than {} levels", kMostJsonNesting);
                open.push_back(c == '{' ? std::optional<std::size_t>(0) : std::nullopt);
                break;
            case ']':
            case '}':
                // A stray closing bracket is the parser's to report.
                if (!open.empty()) open.pop_back();
                break;
            case ',':
                if (!open.empty() && open.back() && ++*open.back() == kMostJsonMembers)
                    return fmt::format("an object with more than {} members", kMostJsonMembers);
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

Expected<Json> parse_json(std::string_view text) {
    if (auto problem = json_shape_problem(text)) return std::unexpected(std::move(*problem));
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& error) {
        return std::unexpected(json_parser_message(error));
    }
}

}  // namespace vkt::core
