// The USB access rule: its state in rule folders of the test's own, the install script and the manual
// commands run for real against those folders, the pedal's access on fake USB device trees, and the
// installation through fake pkexec programs put first on PATH.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/child_process.h"
#include "firmware/usb/usb_access.h"
#include "fixtures/usb/fake_usb_tree.h"
#include "support/app_fixture.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace vkt::firmware {
namespace {

using ::testing::HasSubstr;

// Reads the whole file as bytes, so CRLF and a missing final line feed come back unchanged.
std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// Makes the parent folders first, since the sandbox's etc and lib folders don't exist until a case
// writes into them.
void write_text(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Marks the script runnable (0755) so it can be started from PATH like any installed program.
void write_program(const std::filesystem::path& file, const std::string& script) {
    write_text(file, script);
    ::chmod(file.c_str(), 0755);
}

// Replaces every occurrence and resumes the search after the text just inserted, so a replacement
// containing the searched text isn't replaced again. For example, replaced("ffff", "ff", "ffx")
// gives "ffxff", then "ffxffx", then stops.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Rule folders of the test's own, and a folder of programs put first on PATH while the test runs.
class RuleSandbox {
  public:
    // Saves PATH (empty when unset) and puts the sandbox's bin folder first, so its fakes shadow
    // the machine's programs until the destructor restores the saved value.
    RuleSandbox() : saved_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        std::filesystem::create_directories(bin());
        setenv("PATH", (bin().string() + ":" + saved_path_).c_str(), 1);
        // udevadm only reports what it was asked to do.
        write_program(bin() / "udevadm", "#!/bin/sh\necho \"$*\" >> '" + udevadm_log().string() + "'\n");
    }
    ~RuleSandbox() { setenv("PATH", saved_path_.c_str(), 1); }

    // etc stands in for the system's /etc/udev/rules.d and lib for the packaged /usr/lib folder;
    // neither exists until something writes there.
    RuleFolders folders() const { return {folder_.path() / "etc", folder_.path() / "lib"}; }
    std::filesystem::path bin() const { return folder_.path() / "bin"; }
    // The fake udevadm appends each call's arguments here as one line.
    std::filesystem::path udevadm_log() const { return folder_.path() / "udevadm.log"; }
    // Leaves only the sandbox's programs on PATH (and so no real pkexec).
    void only_sandbox_programs() { setenv("PATH", bin().c_str(), 1); }
    // The script, with the system's rule folder moved into the sandbox.
    std::string sandboxed(const std::string& script) const {
        // Every mention of /etc/udev/rules.d in the script is redirected to the sandbox's
        // installed folder, so running it writes nothing outside the test's folder.
        return replaced(script, "/etc/udev/rules.d", folders().installed.string());
    }
    void fake_pkexec(const std::string& body) { write_program(bin() / "pkexec", "#!/bin/sh\n" + body); }

  private:
    testing::TempDir folder_;
    // Restored on destruction, so a sandbox's PATH change never outlives it.
    std::string saved_path_;
};

// A pkexec that runs the script it is given as root would, with the system's rule folder moved to $RULES.
const std::string kInstallingPkexec =
    "[ \"$#\" -eq 3 ] && [ \"$1\" = /bin/sh ] && [ \"$2\" = -c ] || exit 99\n"
    "printf '%s' \"$3\" | sed 's#/etc/udev/rules.d#'\"$RULES\"'#g' | /bin/sh\n";

// Adds a tab before the first line and two spaces and a CR before each line feed, so "a\nb\n"
// becomes "\ta  \r\nb  \r\n".
std::string with_crlf_and_spaces(std::string_view text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("  \r\n") : std::string(1, c);
    return "\t" + out;
}

// When a rule file exists in the installed folder it alone decides, whatever the packaged folder
// holds. Lines are compared without surrounding white space or CR, and a missing final line feed
// still matches. An empty file counts as outdated, not absent.
TEST(RuleState, TheFirstRuleFileFoundDecidesWithLinesComparedTrimmed) {
    const std::string rule(rule_text());
    const std::string changed = replaced(rule, "ffff", "fffe");
    // Drops the rule's last character, the line feed the case name refers to.
    const std::string unterminated = rule.substr(0, rule.size() - 1);
    struct Case {
        const char* name;
        std::optional<std::string> installed, packaged;
        RuleState state;
    };
    const Case cases[] = {
        {"no rule anywhere", std::nullopt, std::nullopt, RuleState::None},
        {"current", rule, std::nullopt, RuleState::Current},
        {"CRLF, trailing and leading white space", with_crlf_and_spaces(rule), std::nullopt,
         RuleState::Current},
        {"no line feed after the last line", unterminated, std::nullopt, RuleState::Current},
        {"one value changed", changed, std::nullopt, RuleState::Outdated},
        {"a line missing", rule.substr(rule.find('\n') + 1), std::nullopt, RuleState::Outdated},
        {"empty file", "", std::nullopt, RuleState::Outdated},
        {"only in /usr/lib", std::nullopt, rule, RuleState::Current},
        {"outdated only in /usr/lib", std::nullopt, changed, RuleState::Outdated},
        {"/etc wins over a current /usr/lib", changed, rule, RuleState::Outdated},
        {"/etc wins over an outdated /usr/lib", rule, changed, RuleState::Current},
    };
    for (const auto& c : cases) {
        // A fresh sandbox per case keeps one case's files out of the next.
        RuleSandbox sandbox;
        auto folders = sandbox.folders();
        if (c.installed) write_text(folders.installed / kRuleFileName, *c.installed);
        if (c.packaged) write_text(folders.packaged / kRuleFileName, *c.packaged);
        // Comparing names makes a failing case print readable states.
        EXPECT_EQ(rule_state_name(rule_state(folders)), rule_state_name(c.state)) << c.name;
    }
}

TEST(RuleState, ARuleFileThatCannotBeReadIsOutdated) {
    testing::LogCapture log;
    RuleSandbox sandbox;
    auto folders = sandbox.folders();
    auto unreadable = folders.installed / kRuleFileName;
    // The folder at the rule file's path exists but can't be read as a file. The read error is
    // logged, and the rule counts as outdated even though the packaged copy is current.
    std::filesystem::create_directories(unreadable);  // even root can't read a folder as a file
    write_text(folders.packaged / kRuleFileName, std::string(rule_text()));
    EXPECT_EQ(rule_state(folders), RuleState::Outdated);
    EXPECT_THAT(log.text(), HasSubstr("[vkt_configurator_lib::usb_access][WARN] Can't read " +
                                      unreadable.string() + ": Is a directory"));
}

// The two texts differ in form but must leave the same file behind and make udevadm reload the
// rules, then trigger the hidraw, input and usb subsystems.
TEST(RuleInstallation, TheScriptAndTheManualCommandsBothInstallTheCurrentRule) {
    const std::string script = install_script();
    const std::string manual = manual_commands();
    // The script starts with set -e, so a failing step stops it, then sets a umask; the manual
    // commands start by writing the rule through sudo tee.
    EXPECT_EQ(script.substr(0, 14), "set -e\numask 0");
    EXPECT_EQ(manual.substr(0, 42), "sudo tee /etc/udev/rules.d/70-vkt-pedals.r");

    for (const auto& [name, commands] : {std::pair{"install script", script}, std::pair{"manual", manual}}) {
        RuleSandbox sandbox;
        // The fake sudo runs its arguments directly, so the manual commands run without root
        // against the sandbox.
        write_program(sandbox.bin() / "sudo", "#!/bin/sh\nexec \"$@\"\n");
        // The installed folder is made first, as a machine's /etc/udev/rules.d already exists.
        std::filesystem::create_directories(sandbox.folders().installed);
        auto run = core::run_child({"/bin/sh", "-c", sandbox.sandboxed(commands)});
        ASSERT_EQ(run.exit_code, 0) << name << ": " << run.standard_error;
        auto installed = sandbox.folders().installed / kRuleFileName;
        EXPECT_EQ(read_text(installed), rule_text()) << name << ": the file holds exactly the rule";
        // No .tmp file may remain beside the rule.
        EXPECT_FALSE(std::filesystem::exists(installed.string() + ".tmp")) << name;
        EXPECT_EQ(rule_state(sandbox.folders()), RuleState::Current) << name;
        EXPECT_EQ(read_text(sandbox.udevadm_log()),
                  "control --reload-rules\n"
                  "trigger --subsystem-match=hidraw --subsystem-match=input --subsystem-match=usb\n")
            << name;
    }
}

// hidraw is true only when at least one HID node is listed and all of them open, and it is null in
// update mode; usb says whether the pedal's USB node opens. A normal-mode pedal is reported over
// one in update mode, and among several update-mode pedals the last one listed is reported.
TEST(UsbAccessStatus, ReportsThePedalsModeAndWhichOfItsNodesOpen) {
    using Device = testing::FakeUsbTree::Device;
    const Device normal{"1-2", "0483", "a575", "VKT Pedals", 1, 5, true};
    const Device normal_closed{"1-2", "0483", "a575", "VKT Pedals", 1, 5, false};
    const Device update{"1-3", "0483", "ffff", "VKT Pedals DFU (VKT key 1)", 1, 6, true};
    const Device update_closed{"1-4", "0483", "ffff", "VKT Pedals DFU (VKT key 1)", 1, 7, false};
    const Device other{"1-1", "046d", "c52b", "USB Receiver", 1, 4, true};
    struct Case {
        const char* name;
        std::vector<Device> devices;
        int hid_nodes_that_open;
        int hid_nodes_missing;
        Json pedal;
    };
    auto pedal = [](const char* mode, Json hidraw, bool usb) {
        return Json{{"mode", mode}, {"hidraw", std::move(hidraw)}, {"usb", usb}};
    };
    const Case cases[] = {
        {"no pedal", {other}, 0, 0, nullptr},
        {"normal mode, all open", {other, normal}, 2, 0, pedal("normal", true, true)},
        {"normal mode, no HID interface listed", {normal}, 0, 0, pedal("normal", false, true)},
        {"normal mode, one HID node closed", {normal}, 1, 1, pedal("normal", false, true)},
        {"normal mode, USB node closed", {normal_closed}, 1, 0, pedal("normal", true, false)},
        {"update mode", {update}, 0, 0, pedal("update", nullptr, true)},
        {"update mode, USB node closed", {update_closed}, 0, 0, pedal("update", nullptr, false)},
        {"normal mode wins over update mode", {update_closed, normal}, 1, 0, pedal("normal", true, true)},
        {"the last pedal in update mode", {update, update_closed}, 0, 0, pedal("update", nullptr, false)},
    };
    for (const auto& c : cases) {
        testing::FakeUsbTree usb;
        for (const auto& device : c.devices) usb.add(device);
        std::vector<std::string> hid_paths;
        for (int i = 0; i < c.hid_nodes_that_open; ++i) {
            // HID nodes that open are empty files written beside the device folder; missing ones
            // are paths never created.
            auto node = usb.devices().parent_path() / ("hidraw" + std::to_string(i));
            write_text(node, "");
            hid_paths.push_back(node.string());
        }
        for (int i = 0; i < c.hid_nodes_missing; ++i)
            hid_paths.push_back((usb.devices().parent_path() / ("gone" + std::to_string(i))).string());
        // The sandbox's rule folders stay empty, since only the pedal part is compared.
        RuleSandbox sandbox;
        auto status = usb_access_status(hid_paths, usb.tree(), sandbox.folders());
        EXPECT_EQ(status["pedal"].dump(), c.pedal.dump()) << c.name;
    }
}

// With only the packaged rule present the state is current. The status also holds the rule text
// and the manual commands, and pedal is null because the tree has no device.
TEST(UsbAccessStatus, CarriesTheRuleStateTheRuleAndTheManualCommands) {
    testing::FakeUsbTree usb;
    RuleSandbox sandbox;
    write_text(sandbox.folders().packaged / kRuleFileName, std::string(rule_text()));
    auto status = usb_access_status({}, usb.tree(), sandbox.folders());
    Json expected = {{"ruleState", "current"},
                     {"rule", std::string(rule_text())},
                     {"manualCommands", manual_commands()},
                     {"pedal", nullptr}};
    EXPECT_EQ(status.dump(), expected.dump());

    auto unreadable = usb_access_status({}, {usb.devices() / "gone", usb.nodes()}, sandbox.folders());
    EXPECT_EQ(unreadable["pedal"], nullptr) << "a tree that can't be read shows no pedal";
}

// Only a plugged-in pedal whose USB node doesn't open is refused, in either mode. The refusal says
// inUpdateMode false even for the pedal in update mode.
TEST(UsbAccessPreflight, RefusesOnlyAPedalWhoseUsbNodeDoesNotOpen) {
    const Json no_access = {
        {"code", "noAccess"},
        {"message",
         "Linux doesn't let the app open the pedal for the update. Click \"Allow access to the "
         "pedal\" under Hardware Tools \u2192 USB access on this page, then try again."},
        {"inUpdateMode", false},
        {"log", ""}};
    using Device = testing::FakeUsbTree::Device;
    struct Case {
        const char* name;
        std::optional<Device> device;
        bool refused;
    };
    const Case cases[] = {
        {"unplugged", std::nullopt, false},
        {"normal mode, node opens", Device{"1-2", "0483", "a575", "VKT Pedals", 1, 5, true}, false},
        {"normal mode, node closed", Device{"1-2", "0483", "a575", "VKT Pedals", 1, 5, false}, true},
        {"update mode, node opens", Device{"1-2", "0483", "ffff", std::nullopt, 1, 6, true}, false},
        {"update mode, node closed", Device{"1-2", "0483", "ffff", std::nullopt, 1, 6, false}, true},
    };
    for (const auto& c : cases) {
        testing::FakeUsbTree usb;
        if (c.device) usb.add(*c.device);
        auto failure = usb_access_preflight(usb.tree());
        ASSERT_EQ(failure.has_value(), c.refused) << c.name;
        if (failure) {
            EXPECT_EQ(to_json(*failure).dump(), no_access.dump()) << c.name;
        }
    }
}

// The outcome depends on the rule file as well as the exit code: a pkexec that exits 0 but writes
// nothing gives failed. Exit 126 reads as cancelled, and exit 127 with the not-authorized message
// as notAllowed with that text. Any other code gives failed with its trimmed error text, a signal
// gives failed, and no pkexec on PATH gives noPkexec.
TEST(InstallUsbAccess, TurnsWhatPkexecDidIntoAnOutcome) {
    struct Case {
        const char* name;
        std::optional<std::string> pkexec;  // the fake's body; nothing: no pkexec on PATH
        std::string outcome;
        std::string detail;
    };
    const Case cases[] = {
        {"installs the rule", kInstallingPkexec, "installed", "exit code 0"},
        {"says yes but installs nothing", "exit 0\n", "failed", "exit code 0"},
        {"prompt dismissed", "exit 126\n", "cancelled", "exit code 126"},
        {"not an administrator",
         "echo 'Error executing command as another user: Not authorized' >&2\nexit 127\n", "notAllowed",
         "Error executing command as another user: Not authorized (exit code 127)"},
        {"other exit code", "printf '  \\n boom \\n' >&2\nexit 1\n", "failed", "boom (exit code 1)"},
        {"ended by a signal", "kill -TERM $$\n", "failed", "stopped by a signal"},
        {"not installed", std::nullopt, "noPkexec", "pkexec: No such file or directory"},
    };
    for (const auto& c : cases) {
        RuleSandbox sandbox;
        // The installing fake reads RULES to send the rule into the sandbox; it is unset after
        // each run so later tests don't see it.
        setenv("RULES", sandbox.folders().installed.c_str(), 1);
        if (c.pkexec)
            sandbox.fake_pkexec(*c.pkexec);
        else
            sandbox.only_sandbox_programs();
        auto result = install_usb_access(sandbox.folders());
        unsetenv("RULES");
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        EXPECT_EQ(result.detail, c.detail) << c.name;
        // Whatever went wrong, no rule file was left in the sandbox.
        if (c.outcome != "installed") {
            EXPECT_EQ(rule_state(sandbox.folders()), RuleState::None) << c.name << ": the rule is unchanged";
        }
    }
}

TEST(InstallUsbAccess, APkexecThatCannotRunFailsWithTheStartError) {
    RuleSandbox sandbox;
    // The file is runnable but has no interpreter line and isn't a valid program, so starting it
    // fails and the start error becomes the detail.
    write_program(sandbox.bin() / "pkexec", "\x7f not a program");
    auto result = install_usb_access(sandbox.folders());
    EXPECT_EQ(result.outcome, "failed");
    EXPECT_THAT(result.detail, HasSubstr("Exec format error"));
}

TEST(InstallUsbAccess, LogsTheAttemptAndItsOutcome) {
    testing::LogCapture log;
    {
        RuleSandbox sandbox;
        sandbox.fake_pkexec("exit 126\n");
        install_usb_access(sandbox.folders());
    }
    {
        RuleSandbox sandbox;
        sandbox.fake_pkexec(kInstallingPkexec);
        setenv("RULES", sandbox.folders().installed.c_str(), 1);
        EXPECT_EQ(install_usb_access(sandbox.folders()).outcome, "installed");
        unsetenv("RULES");
    }
    auto text = log.text();
    // The attempt is logged at INFO, a failure at WARN with outcome and detail, and success at
    // INFO.
    EXPECT_THAT(
        text, HasSubstr("[vkt_configurator_lib::usb_access][INFO] Installing the VKT udev rule with pkexec"));
    EXPECT_THAT(text,
                HasSubstr("[vkt_configurator_lib::usb_access][WARN] VKT udev rule not installed: cancelled "
                          "(exit code 126)"));
    EXPECT_THAT(text, HasSubstr("[vkt_configurator_lib::usb_access][INFO] VKT udev rule installed"));
}

// The same calls go through the app's command host, and the test expects the status keys in the
// order ruleState, rule, manualCommands, pedal.
TEST(UsbAccessCommands, AnswerThroughTheCommandHost) {
    testing::AppFixture fixture;
    auto status = fixture.call("usb_access_status");
    ASSERT_TRUE(status.ok()) << status.error_text();
    std::vector<std::string> keys;
    for (const auto& [key, value] : status.value().items()) keys.push_back(key);
    EXPECT_THAT(keys, ::testing::ElementsAre("ruleState", "rule", "manualCommands", "pedal"));
    EXPECT_EQ(status.value()["rule"], rule_text());

    // Nothing here is refused for its USB side: this machine has no pedal on USB.
    if (status.value()["pedal"].is_null()) {
        EXPECT_TRUE(fixture.call("usb_access_preflight").ok());
    }

    // The sandbox is built after the status calls, so only the install finds the fake pkexec first
    // on PATH.
    RuleSandbox sandbox;
    sandbox.fake_pkexec("exit 126\n");
    auto install = fixture.call("install_usb_access");
    ASSERT_TRUE(install.ok()) << "the outcome is data, not a failure";
    // The cancelled prompt comes back as an object of outcome and detail.
    EXPECT_EQ(install.value().dump(), R"({"outcome":"cancelled","detail":"exit code 126"})");
}

}  // namespace
}  // namespace vkt::firmware
