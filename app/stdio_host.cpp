#include "app/stdio_host.h"

#include <memory>
#include <mutex>
#include <string>

#include "core/json.h"
#include "core/json_parse.h"

namespace vkt::core {
namespace {

// Serialises whole lines onto the output: answers from many threads never interleave.
class LineWriter : public Outbound {
  public:
    explicit LineWriter(std::ostream& output) : output_(output) {}

    void write(const Json& line) {
        std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
        text += '\n';
        std::lock_guard lock(mutex_);
        output_ << text << std::flush;
    }
    void channel_message(std::int64_t channel, std::uint64_t, const Json& message) override {
        // Lines are written in the order they are sent, so the sequence number is not needed here.
        write(Json{{"channel", channel}, {"message", message}});
    }
    void event(const std::string& name, const Json& payload) override {
        write(Json{{"event", name}, {"payload", payload}});
    }

  private:
    std::ostream& output_;
    std::mutex mutex_;
};

struct Request {
    Json id;
    std::string cmd;
    Json args;
};

// A request line, or the reason it is not one.
core::Outcome<Request> parse_request(const std::string& line) {
    if (auto problem = json_nesting_problem(line))
        return core::Outcome<Request>::error("The line is not valid JSON: " + *problem);
    Json parsed = Json::parse(line, nullptr, false);
    if (parsed.is_discarded()) return core::Outcome<Request>::error("The line is not valid JSON");
    if (!parsed.is_object()) return core::Outcome<Request>::error("A request must be a JSON object");
    auto id = parsed.find("id");
    if (id == parsed.end() || !id->is_number_integer())
        return core::Outcome<Request>::error("A request needs an integer \"id\"");
    auto cmd = parsed.find("cmd");
    if (cmd == parsed.end() || !cmd->is_string())
        return core::Outcome<Request>::error("A request needs a text \"cmd\"");
    Json args = Json::object();
    if (auto given = parsed.find("args"); given != parsed.end() && !given->is_null()) {
        if (!given->is_object()) return core::Outcome<Request>::error("\"args\" must be a JSON object");
        args = *given;
    }
    return Request{*id, cmd->get<std::string>(), std::move(args)};
}

Json answer_line(const Json& id, const CommandResult& result) {
    Json line{{"id", id}};
    line[result.ok() ? "ok" : "error"] = result.value();
    return line;
}

}  // namespace

int run_stdio_host(App& app, std::istream& input, std::ostream& output) {
    auto writer = std::make_shared<LineWriter>(output);
    app.state().events.add_listener(writer);
    std::string line;
    while (std::getline(input, line)) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        auto request = parse_request(line);
        if (!request) {
            writer->write(Json{{"id", nullptr}, {"error", request.error()}});
            continue;
        }
        Json id = request->id;
        app.commands().call(
            std::move(request->cmd), std::move(request->args), writer,
            [writer, id](const CommandResult& result) { writer->write(answer_line(id, result)); });
    }
    app.commands().wait_idle();
    return 0;
}

}  // namespace vkt::core
