// Installing the rule as root: pkexec runs the install script, and its exit code says how it went.
#include <fmt/format.h>

#include "core/child_process.h"
#include "core/logger.h"
#include "core/text.h"
#include "firmware/usb/usb_access.h"

namespace vkt::firmware {
namespace {

constexpr const char* kModule = "usb_access";
// pkexec's own exit codes for a dismissed prompt and for a user who may not act as administrator.
constexpr int kPromptDismissed = 126;
constexpr int kNotAuthorized = 127;

InstallResult outcome_of(const core::ChildResult& run, bool pkexec_found, const RuleFolders& folders) {
    if (run.start_error) return {pkexec_found ? "failed" : "noPkexec", run.start_error->text};
    if (!run.exit_code) return {"failed", "stopped by a signal"};
    int code = *run.exit_code;
    auto errors = std::string(core::trim(run.standard_error));
    auto detail =
        errors.empty() ? fmt::format("exit code {}", code) : fmt::format("{} (exit code {})", errors, code);
    if (code == kPromptDismissed) return {"cancelled", detail};
    if (code == kNotAuthorized) return {"notAllowed", detail};
    // pkexec's success says only that the script ended well; the rule on disk is what counts.
    if (code == 0 && rule_state(folders) == RuleState::Current) return {"installed", detail};
    return {"failed", detail};
}

}  // namespace

InstallResult install_usb_access(const RuleFolders& folders) {
    core::log::info(kModule, "Installing the VKT udev rule with pkexec");
    auto pkexec = core::find_program("pkexec");
    auto run = core::run_child({pkexec ? pkexec->string() : "pkexec", "/bin/sh", "-c", install_script()});
    auto result = outcome_of(run, pkexec.has_value(), folders);
    if (result.outcome == "installed") {
        core::log::info(kModule, "VKT udev rule installed");
    } else {
        core::log::warn(kModule, "VKT udev rule not installed: {} ({})", result.outcome, result.detail);
    }
    return result;
}

}  // namespace vkt::firmware
