/*
 * Turns a log record sent by the web interface into a line in the application log: the numeric
 * level becomes a log level, any keyValues are appended to the message as key=value pairs, and the
 * target names the webview and, when given, its location.
 */
#include "core/interface_log.h"

#include <fmt/format.h>

#include "core/logger.h"

namespace vkt::core {
namespace {

// Numbers 1, 2, 4 and 5 map to trace, debug, warn and error; 3 and any other value give info.
log::Level level_from_number(std::int64_t number) {
    switch (number) {
        case 1:
            return log::Level::Trace;
        case 2:
            return log::Level::Debug;
        case 4:
            return log::Level::Warn;
        case 5:
            return log::Level::Error;
        default:
            return log::Level::Info;
    }
}

std::string text_field(const Json& record, const char* key) {
    auto found = record.find(key);
    if (found == record.end() || found->is_null()) return {};
    // Non-string values are written as their JSON text, so the number 42 becomes "42", and a
    // missing or null field becomes empty.
    return found->is_string() ? found->get<std::string>() : found->dump();
}

}  // namespace

CommandResult write_interface_log(const Json& record) {
    if (!record.is_object()) return CommandResult::failure("A log record must be a JSON object");
    auto level = record.find("level");
    auto message = record.find("message");
    if (level == record.end() || !level->is_number_integer() || message == record.end() ||
        !message->is_string())
        return CommandResult::failure("A log record needs a numeric level and a message text");

    std::string location = text_field(record, "location");
    std::string text = message->get<std::string>();
    auto key_values = record.find("keyValues");
    if (key_values != record.end() && key_values->is_object() && !key_values->empty()) {
        for (const auto& [key, value] : key_values->items())
            text += fmt::format(" {}={}", key, value.is_string() ? value.get<std::string>() : value.dump());
    }
    log::write(level_from_number(level->get<std::int64_t>()),
               location.empty() ? "webview" : "webview:" + location, text);
    return CommandResult::success();
}

}  // namespace vkt::core
