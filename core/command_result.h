// What every command answers: a JSON result or an error (a message text, or an error object for the few
// firmware and sharing commands that fail with one). Errors are values; nothing here throws.
#pragma once

#include <string>
#include <utility>

#include "core/json.h"

namespace vkt::core {

class CommandResult {
  public:
    static CommandResult success(Json value = nullptr) { return CommandResult(true, std::move(value)); }
    static CommandResult failure(std::string message) {
        return CommandResult(false, Json(std::move(message)));
    }
    static CommandResult failure_object(Json error) { return CommandResult(false, std::move(error)); }

    bool ok() const { return ok_; }
    const Json& value() const { return value_; }
    // The error shown to the user: the message text itself, or the object's JSON text.
    std::string error_text() const { return value_.is_string() ? value_.get<std::string>() : value_.dump(); }

  private:
    CommandResult(bool ok, Json value) : ok_(ok), value_(std::move(value)) {}
    bool ok_;
    Json value_;
};

}  // namespace vkt::core
