// The rule file itself: its text, the two ways to install it, and whether the installed one is current.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "core/expected.h"
#include "core/logger.h"
#include "core/text.h"
#include "firmware/usb/usb_access.h"

namespace vkt::firmware {
namespace {

constexpr const char* kModule = "usb_access";
// The marker closes the here-document in both generated scripts. It is quoted where the
// here-document opens, so the shell copies the rule text as it is and expands no $ or backslash
// inside it.
constexpr std::string_view kMarker = "VKT_RULE_END";
constexpr std::string_view kReload = "udevadm control --reload-rules";
constexpr std::string_view kTrigger =
    "udevadm trigger --subsystem-match=hidraw --subsystem-match=input --subsystem-match=usb";

constexpr std::string_view kRuleText =
    R"(# VKT Pedals (Vektorik): lets the person logged in at this computer use VKT pedals with
# the VKT Pedals Configurator, including firmware updates, and lets games see the pedals as a game
# controller. Nothing else. Delete this file to undo.
# The pedal's settings (HID):
SUBSYSTEM=="hidraw", ATTRS{idVendor}=="0483", ATTRS{idProduct}=="a575", TAG+="uaccess"
# Games: Linux doesn't count the pedal's three axes as a joystick by itself.
SUBSYSTEM=="input", ATTRS{idVendor}=="0483", ATTRS{idProduct}=="a575", ENV{ID_INPUT_JOYSTICK}="1", TAG+="uaccess"
# Firmware updates: the pedal, and the pedal in update mode.
SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", ATTR{idVendor}=="0483", ATTR{idProduct}=="a575", TAG+="uaccess"
SUBSYSTEM=="usb", ENV{DEVTYPE}=="usb_device", ATTR{idVendor}=="0483", ATTR{idProduct}=="ffff", TAG+="uaccess"
)";

// Every line gets a line feed, the last one too: {"a", "b"} gives "a\nb\n".
std::string join_lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// Lines as a line feed or a carriage return and line feed end them, each without white space around it.
std::vector<std::string_view> trimmed_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    // A last line without a line feed is still kept. A final line feed adds no empty line:
    // "a\r\nb\n" gives two lines, and the carriage return is left for trim to remove.
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        lines.push_back(core::trim(line));
    }
    return lines;
}

core::Expected<std::string> read_whole_file(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(std::generic_category().message(errno));
    std::string content;
    char buffer[4096];
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read cut short by a signal is tried again instead of failing the whole read.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // errno is saved first because close may change it.
            int failure = errno;
            ::close(fd);
            return std::unexpected(std::generic_category().message(failure));
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

}  // namespace

std::string_view rule_text() {
    return kRuleText;
}

std::string install_script() {
    const std::string target = fmt::format("/etc/udev/rules.d/{}", kRuleFileName);
    // set -e stops the script at the first failing step. The rule goes to a .tmp file and is then
    // moved over the target, so udev never reads a half-written rule. The reload and trigger end
    // in || true, so their failure doesn't make the script exit nonzero; outcome_of judges the
    // result by the rule on disk.
    return join_lines({
        "set -e",
        "umask 022",
        "mkdir -p /etc/udev/rules.d",
        fmt::format("cat > {}.tmp <<'{}'", target, kMarker),
        fmt::format("{}{}", kRuleText, kMarker),
        fmt::format("mv -f {}.tmp {}", target, target),
        fmt::format("{} || true", kReload),
        fmt::format("{} || true", kTrigger),
    });
}

std::string manual_commands() {
    return join_lines({
        fmt::format("sudo tee /etc/udev/rules.d/{} > /dev/null <<'{}'", kRuleFileName, kMarker),
        fmt::format("{}{}", kRuleText, kMarker),
        fmt::format("sudo {}", kReload),
        fmt::format("sudo {}", kTrigger),
    });
}

// None falls out of the switch to the final return, and so does any value outside the enum.
std::string_view rule_state_name(RuleState state) {
    switch (state) {
        case RuleState::Current:
            return "current";
        case RuleState::Outdated:
            return "outdated";
        case RuleState::None:
            break;
    }
    return "none";
}

RuleState rule_state(const RuleFolders& folders) {
    // The installed folder is looked at before the packaged one, and the first folder that holds
    // the file decides. A packaged copy matters only when no installed copy exists.
    for (const auto& folder : {folders.installed, folders.packaged}) {
        auto path = folder / kRuleFileName;
        std::error_code ignored;
        if (!std::filesystem::exists(path, ignored)) continue;
        auto content = read_whole_file(path);
        // A file that exists but cannot be read counts as Outdated, not None.
        if (!content) {
            core::log::warn(kModule, "Can't read {}: {}", path.string(), content.error());
            return RuleState::Outdated;
        }
        // The two texts are compared line by line after trimming, so differences in line endings
        // or in white space at the ends of lines still give Current. Any other change, including
        // an added or missing line, gives Outdated.
        return trimmed_lines(*content) == trimmed_lines(kRuleText) ? RuleState::Current : RuleState::Outdated;
    }
    return RuleState::None;
}

}  // namespace vkt::firmware
