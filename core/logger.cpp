/*
 * Keeps one process-wide spdlog logger behind a mutex and sends every record through it. Until
 * open() installs a logger with the chosen console sink and a rotating file in the given folder,
 * current() builds one on first use that writes to standard error alone. close() flushes and drops
 * it, and the next record rebuilds that standard-error logger. record() turns a module into a full
 * target, and write() puts target and level name into the message text, so the pattern adds only
 * the time.
 */
#include "core/logger.h"

#include <memory>
#include <mutex>
#include <system_error>

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace vkt::core::log {
namespace {

// Prepended by record(): module "logging" becomes target "vkt_configurator_lib::logging".
constexpr std::string_view kTargetPrefix = "vkt_configurator_lib::";

// Guards only the pointer; callers get their own shared_ptr, so a logger that open() or close()
// replaces stays alive until the records already being written with it are done.
std::mutex logger_mutex;
std::shared_ptr<spdlog::logger> active_logger;

std::shared_ptr<spdlog::logger> make_logger(std::vector<spdlog::sink_ptr> sinks) {
    auto logger = std::make_shared<spdlog::logger>("vkt", sinks.begin(), sinks.end());
    // The time is UTC with milliseconds; target and level are part of the message (see write()).
    logger->set_formatter(std::make_unique<spdlog::pattern_formatter>("[%Y-%m-%dT%H:%M:%S.%eZ]%v",
                                                                      spdlog::pattern_time_type::utc));
    // Every level passes and each record is flushed at once, so lines reach the file even if the
    // program ends right after.
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::trace);
    return logger;
}

std::shared_ptr<spdlog::logger> current() {
    std::lock_guard lock(logger_mutex);
    if (!active_logger) active_logger = make_logger({std::make_shared<spdlog::sinks::stderr_sink_mt>()});
    return active_logger;
}

spdlog::level::level_enum spdlog_level(Level level) {
    switch (level) {
        case Level::Trace:
            return spdlog::level::trace;
        case Level::Debug:
            return spdlog::level::debug;
        case Level::Info:
            return spdlog::level::info;
        case Level::Warn:
            return spdlog::level::warn;
        case Level::Error:
            return spdlog::level::err;
    }
    // Reached only for a value outside the enumerators; such a record is logged as info.
    return spdlog::level::info;
}

}  // namespace

std::string_view level_name(Level level) {
    switch (level) {
        case Level::Trace:
            return "TRACE";
        case Level::Debug:
            return "DEBUG";
        case Level::Info:
            return "INFO";
        case Level::Warn:
            return "WARN";
        case Level::Error:
            return "ERROR";
    }
    return "INFO";
}

void open(const std::filesystem::path& folder, Console console) {
    std::vector<spdlog::sink_ptr> sinks;
    if (console == Console::StandardOutput)
        sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    else if (console == Console::StandardError)
        sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    std::string file_problem;
    try {
        std::error_code ignored;
        // A folder error is ignored here; if the folder is still missing, the file sink's
        // constructor throws and its reason is kept for the warning below.
        std::filesystem::create_directories(folder, ignored);
        sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            (folder / kLogFileName).string(), kRotateAtBytes, kRotatedFilesKept));
    } catch (const std::exception& problem) {
        file_problem = problem.what();
    }
    // The logger is built outside the lock; only the swap happens under it.
    auto logger = make_logger(std::move(sinks));
    {
        std::lock_guard lock(logger_mutex);
        active_logger = logger;
    }
    // Logged after the swap, so the warning reaches the new console sink.
    if (!file_problem.empty())
        record(Level::Warn, "logging", fmt::format("The log file can't be written: {}", file_problem));
}

void close() {
    std::lock_guard lock(logger_mutex);
    if (active_logger) active_logger->flush();
    active_logger.reset();
}

void flush() {
    current()->flush();
}

void write(Level level, std::string_view target, std::string_view message) {
    // For example, level Warn, target "webview:main" and message "x" give
    // "[time][webview:main][WARN] x".
    current()->log(spdlog_level(level), "[{}][{}] {}", target, level_name(level), message);
}

void record(Level level, std::string_view module, std::string_view message) {
    std::string target;
    target.reserve(kTargetPrefix.size() + module.size());
    target.append(kTargetPrefix).append(module);
    write(level, target, message);
}

}  // namespace vkt::core::log
