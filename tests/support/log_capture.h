// Sends the program's log into a fresh file for one test and reads back what was written.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "core/logger.h"
#include "support/temp_dir.h"

namespace vkt::testing {

class LogCapture {
  public:
    LogCapture() { core::log::open(folder_.path(), core::log::Console::StandardError); }
    ~LogCapture() { core::log::close(); }
    const std::filesystem::path& folder() const { return folder_.path(); }
    std::string text() const {
        core::log::flush();
        std::ifstream file(folder_.path() / core::log::kLogFileName);
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }

  private:
    TempDir folder_;
};

}  // namespace vkt::testing
