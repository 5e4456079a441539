// A usage statistics state for one test: its file in a fresh folder, a clock the test sets, and the server
// address the test chooses (none until set).
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "services/stats/stats_state.h"
#include "support/temp_dir.h"

namespace vkt::testing {

class StatsHarness {
  public:
    // 2026-03-03 12:00 UTC.
    static constexpr std::chrono::sys_seconds kStart{
        std::chrono::sys_days(std::chrono::year(2026) / std::chrono::March / 3) + std::chrono::hours(12)};

    explicit StatsHarness(std::string running_version = "1.2.3")
        : running_version_(std::move(running_version)) {}

    services::StatsState& stats() {
        if (!stats_) {
            services::StatsSettings settings;
            settings.file = file();
            settings.running_version = running_version_;
            settings.server_address = [this]() -> std::optional<std::string> {
                std::lock_guard lock(mutex_);
                return address_;
            };
            settings.clock = [this] { return std::chrono::system_clock::time_point(now_.load()); };
            settings.os_release = folder_.path() / "os-release";
            settings.failed_flash_delay = failed_flash_delay;
            stats_ = std::make_unique<services::StatsState>(std::move(settings));
        }
        return *stats_;
    }

    // Takes effect when stats() first builds the state.
    std::chrono::milliseconds failed_flash_delay{std::chrono::seconds(60)};

    std::filesystem::path file() const { return folder_.path() / "data" / services::kStatsFileName; }
    void set_address(std::string address) {
        std::lock_guard lock(mutex_);
        address_ = std::move(address);
    }
    void advance(std::chrono::seconds by) { now_ = now_.load() + by; }
    std::int64_t now_seconds() const { return now_.load().time_since_epoch().count(); }
    void write_os_release(const std::string& text) const {
        std::ofstream(folder_.path() / "os-release") << text;
    }
    void write_file(const std::string& text) const {
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << text;
    }
    std::string file_text() const {
        std::ifstream in(file(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    services::StatsRecord record() { return stats().record().value(); }

  private:
    TempDir folder_;
    std::string running_version_;
    std::atomic<std::chrono::sys_seconds> now_{kStart};
    std::mutex mutex_;
    std::optional<std::string> address_;
    std::unique_ptr<services::StatsState> stats_;
};

}  // namespace vkt::testing
