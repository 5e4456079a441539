/*
 * Turns one line of text into a Request with an integer id, a text cmd and an object args, and
 * returns the message for the first rule the line breaks.
 */
#include "app/request_line.h"

#include "core/expected.h"
#include "core/json_parse.h"

namespace vkt::core {

Expected<Request> parse_request(std::string_view line) {
    // json_shape_problem vets the text first. The parse that follows uses the non-throwing form,
    // so bad input gives a discarded value instead of an exception.
    if (auto problem = json_shape_problem(line))
        return std::unexpected("The line is not valid JSON: " + *problem);
    Json parsed = Json::parse(line.begin(), line.end(), nullptr, false);
    if (parsed.is_discarded()) return std::unexpected("The line is not valid JSON");
    if (!parsed.is_object()) return std::unexpected("A request must be a JSON object");
    auto id = parsed.find("id");
    if (id == parsed.end() || !id->is_number_integer())
        return std::unexpected("A request needs an integer \"id\"");
    auto cmd = parsed.find("cmd");
    if (cmd == parsed.end() || !cmd->is_string()) return std::unexpected("A request needs a text \"cmd\"");
    Json args = Json::object();
    // A missing or null args becomes an empty object, so {"id":1,"cmd":"x","args":null} gets args
    // {}. Any other non-object is refused.
    if (auto given = parsed.find("args"); given != parsed.end() && !given->is_null()) {
        if (!given->is_object()) return std::unexpected("\"args\" must be a JSON object");
        args = *given;
    }
    return Request{*id, cmd->get<std::string>(), std::move(args)};
}

}  // namespace vkt::core
