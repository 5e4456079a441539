// The program's one log: every record goes to a console stream and to a file in the log folder, rotated at
// 2,000,000 bytes. A line is "[time][target][LEVEL] message"; the core's targets are
// "vkt_configurator_lib::<module>".
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace vkt::core::log {

enum class Level { Trace, Debug, Info, Warn, Error };

inline constexpr std::size_t kRotateAtBytes = 2'000'000;
inline constexpr std::size_t kRotatedFilesKept = 3;
inline constexpr const char* kLogFileName = "vkt-configurator.log";

// None: the file alone, for a face whose standard streams carry its own output to the user.
enum class Console { StandardOutput, StandardError, None };

// Opens the log; until then records go to standard error only. A log file that cannot be opened leaves the
// console alone working, and says so there.
void open(const std::filesystem::path& folder, Console console);
void close();
void flush();

// Writes one record with a full target (for example "webview:main@app.tsx:10:3").
void write(Level level, std::string_view target, std::string_view message);

// A record of one of the core's modules: target "vkt_configurator_lib::<module>".
void record(Level level, std::string_view module, std::string_view message);

template <typename... Args>
void info(std::string_view module, fmt::format_string<Args...> format, Args&&... args) {
    record(Level::Info, module, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void warn(std::string_view module, fmt::format_string<Args...> format, Args&&... args) {
    record(Level::Warn, module, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void error(std::string_view module, fmt::format_string<Args...> format, Args&&... args) {
    record(Level::Error, module, fmt::format(format, std::forward<Args>(args)...));
}

std::string_view level_name(Level level);

}  // namespace vkt::core::log
