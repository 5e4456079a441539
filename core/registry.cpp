/*
 * Implements the command table. refusal() checks a call's name and arguments against the
 * registered parameters, and call() runs the handler only after that check passes, turning any
 * exception out of the handler into a failed result. Arguments that are not an object count as an
 * empty object in both, so a null args reaches the handler as {}. schema() and names() walk the
 * std::map, so both come out sorted by name.
 */
#include "core/registry.h"

#include <stdexcept>

#include <fmt/format.h>

namespace vkt::core {

std::unique_ptr<Channel> CommandContext::channel(const Json& args, const std::string& key) const {
    // at() and get() throw when the key or its channel member is missing or not an integer; inside
    // a handler run by call(), that becomes a failed result.
    return std::make_unique<Channel>(args.at(key).at(kChannelKey).get<std::int64_t>(), outbound_);
}

std::string command_not_found(const std::string& name) {
    return fmt::format("command {} not found", name);
}

void Registry::add(std::string name, std::vector<Param> params, Handler handler, Lane lane) {
    auto [_, inserted] = commands_.emplace(
        std::move(name), Command{std::move(params), std::move(handler), lane, std::nullopt});
    // A repeated name throws and leaves the first registration in place.
    if (!inserted) throw std::logic_error("a command is registered twice");
}

std::optional<std::string> Registry::refusal(const std::string& name, const Json& args) const {
    auto command = commands_.find(name);
    if (command == commands_.end()) return command_not_found(name);
    static const Json no_arguments = Json::object();
    const Json& given = args.is_object() ? args : no_arguments;
    for (const auto& param : command->second.params) {
        auto value = given.find(param.key);
        if (value == given.end()) {
            // An absent key passes only when its type accepts null; a present key must match its
            // type, and the first bad key ends the check with its reason.
            if (param.type.nullable()) continue;
            return fmt::format("command {} missing required key {}", name, param.key);
        }
        if (auto reason = param.type.mismatch(*value))
            return fmt::format("invalid args `{}` for command `{}`: {}", param.key, name, *reason);
    }
    return std::nullopt;
}

CommandResult Registry::call(const std::string& name, const Json& args, CommandContext& context) const {
    if (auto refused = refusal(name, args)) return CommandResult::failure(*refused);
    static const Json no_arguments = Json::object();
    const Json& given = args.is_object() ? args : no_arguments;
    try {
        // at() cannot miss here, since refusal() has already found the name.
        return commands_.at(name).handler(given, context);
    } catch (const std::exception& error) {
        return CommandResult::failure(
            fmt::format("The command {} failed unexpectedly: {}", name, error.what()));
    }
}

void Registry::mark_only_with(const std::string& name, std::string condition) {
    // Throws std::out_of_range for a name that was never added.
    commands_.at(name).only_with = std::move(condition);
}

Json Registry::schema() const {
    Json commands = Json::object();
    for (const auto& [name, command] : commands_) {
        Json params = Json::object();
        for (const auto& param : command.params) params[param.key] = param.type.schema();
        Json described{{"params", std::move(params)}};
        if (command.only_with) described["onlyWith"] = *command.only_with;
        commands[name] = std::move(described);
    }
    return Json{{"commands", std::move(commands)}};
}

std::vector<std::string> Registry::names() const {
    std::vector<std::string> names;
    for (const auto& [name, _] : commands_) names.push_back(name);
    return names;
}

}  // namespace vkt::core
