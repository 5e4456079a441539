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

// A value or an error text: what the pedal link and the services hand each other before it becomes a
// command's answer.
template <typename T>
class Outcome {
  public:
    Outcome(T value) : value_(std::move(value)), ok_(true) {}  // NOLINT(google-explicit-constructor)
    // NOLINTNEXTLINE(performance-unnecessary-value-param): clang-tidy 14 misses the move into the member.
    static Outcome error(std::string message) {
        Outcome out;
        out.error_ = std::move(message);
        return out;
    }
    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    T& value() { return value_; }
    const T& value() const { return value_; }
    T& operator*() { return value_; }
    T* operator->() { return &value_; }
    const std::string& error() const { return error_; }

  private:
    Outcome() = default;  // NOLINT(bugprone-exception-escape): a T that throws when made empty is not used
    T value_{};
    std::string error_;
    bool ok_ = false;
};

}  // namespace vkt::core
