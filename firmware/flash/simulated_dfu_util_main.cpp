// vkt-dfu-util-simulated: the flashing program of the simulated pedal. Called with dfu-util's command line
// (-d <normal>,<update> -a 0 -D <image>), it writes what dfu-util 0.11 writes when it updates a pedal with
// that image, at a real pedal's pace, and exits 0. It touches no USB device: the configurator starts it only
// for its simulated pedal, whose bootloader then takes the image.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "firmware/flash/simulated_dfu_util.h"

namespace {

class TerminalConsole : public vkt::firmware::DfuConsole {
  public:
    void out(std::string_view text) override { write_all(STDOUT_FILENO, text); }
    void err(std::string_view text) override { write_all(STDERR_FILENO, text); }
    void pause(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
    std::int64_t seconds() override { return static_cast<std::int64_t>(std::time(nullptr)); }

  private:
    // Unbuffered, as dfu-util writes: each progress frame reaches the reader when it is drawn.
    static void write_all(int fd, std::string_view text) {
        while (!text.empty()) {
            auto written = ::write(fd, text.data(), text.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;
            text.remove_prefix(static_cast<std::size_t>(written));
        }
    }
};

// dfu-util's usage errors exit with 64 (EX_USAGE), a missing file with 66 (EX_NOINPUT).
constexpr int kUsage = 64;
constexpr int kNoInput = 66;

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    TerminalConsole console;
    if (args.size() != 6 || args[0] != "-d" || args[2] != "-a" || args[3] != "0" || args[4] != "-D") {
        console.err("dfu-util: usage: vkt-dfu-util-simulated -d VID:PID,VID:PID -a 0 -D FILE\n");
        return kUsage;
    }
    std::error_code error;
    auto size = std::filesystem::file_size(std::filesystem::path(args[5]), error);
    if (error) {
        console.err("dfu-util: Could not open file " + std::string(args[5]) +
                    " for reading: " + error.message() + "\n");
        return kNoInput;
    }
    vkt::firmware::play_successful_download(console, size);
    return 0;
}
