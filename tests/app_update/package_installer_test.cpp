// Installing a deb or rpm update as administrator: vkt-package-installer (built for the tests to run
// stand-in package tools that record what they were given) on its own, and the update handing it the
// verified package through the real child-process runner, with a script of the test's in pkexec's place
// (the real pkexec cannot run here; what it does with the command line and standard input is only passing
// them on).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app_update/app_update_test_support.h"
#include "app_update/updater.h"
#include "core/paths.h"
#include "core/sha256.h"
#include "support/temp_dir.h"

namespace vkt::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Path of the installer built for the tests.
const std::string kInstaller = VKT_TEST_PACKAGE_INSTALLER;
// The package tool the test build runs writes its records to the folder named here, and fails with
// the code named by the second variable.
constexpr const char* kRecordsVariable = "VKT_TEST_PACKAGE_RECORDS";
constexpr const char* kToolFailsVariable = "VKT_TEST_PACKAGE_TOOL_FAILS";

// Nothing when the file can't be opened, which is how a record the tool never wrote is told apart.
std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Only lines ending in a newline are kept; any text after the last newline is dropped.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (auto end = text.find('\n'); end != std::string::npos; at = end + 1, end = text.find('\n', at))
        lines.push_back(text.substr(at, end - at));
    return lines;
}

class PackageInstall : public ::testing::Test {
  protected:
    // The tool's failure variable is cleared so that a setting left by another test can't make
    // this one fail.
    void SetUp() override {
        ::setenv(kRecordsVariable, records.path().c_str(), 1);
        ::unsetenv(kToolFailsVariable);
    }
    void TearDown() override {
        ::unsetenv(kRecordsVariable);
        ::unsetenv(kToolFailsVariable);
    }

    // What the stand-in package tool recorded under `name`; nothing when it did not run.
    std::optional<std::string> recorded(const std::string& name) const {
        return read_file(records.path() / name);
    }

    // The installer reads the package from standard input; the arguments name only the kind and
    // the digest.
    core::ChildResult run_installer(std::vector<std::string> arguments, const std::string& input) {
        arguments.insert(arguments.begin(), kInstaller);
        return app_update::run_with_input(arguments, input);
    }

    // A plan for `kind` whose pkexec is a shell script with `body` (it is given the installer's command line
    // as "$@"); the command lines handed to pkexec are kept in `asked`.
    app_update::InstallPlan plan_with_pkexec(app_update::PackageKind kind, const std::string& body) {
        // The script lives in the records folder, which each test makes fresh.
        auto pkexec = records.path() / "pkexec";
        std::ofstream(pkexec) << "#!/bin/sh\n" << body << "\n";
        // owner_all gives the owner read, write and execute, so the script can be run.
        std::filesystem::permissions(pkexec, std::filesystem::perms::owner_all);
        app_update::InstallPlan plan;
        plan.kind = kind;
        plan.installer = kInstaller;
        plan.program = "/usr/bin/vkt-configurator";
        // The plan's command line starts with "pkexec"; this swaps in the script and keeps what
        // was asked in asked.
        plan.run = [this, pkexec](std::vector<std::string> argv, const std::string& input) {
            asked.push_back(argv);
            EXPECT_EQ(argv.front(), "pkexec");
            argv.front() = pkexec.string();
            return app_update::run_with_input(argv, input);
        };
        return plan;
    }

    app_update::VerifiedPackage verified(const std::string& file_name) const {
        return {"1.3.0", file_name, package};
    }

    TempDir records;
    std::string package = test_package(70000);
    // Lowercase hex, the only digest form the installer accepts.
    std::string digest = core::sha256_hex(package);
    std::vector<std::vector<std::string>> asked;
};

TEST_F(PackageInstall, TheInstallerHandsTheNamedBytesToThePackageToolFromAFolderOnlyItsUserCanChange) {
    const struct {
        std::string kind;
        std::string tool;
        std::string file_name;
    } cases[] = {{"deb", "apt-get", "update.deb"}, {"rpm", "dnf", "update.rpm"}};
    const std::string owner = std::to_string(::geteuid());
    for (const auto& example : cases) {
        auto ran = run_installer({example.kind, digest}, package);
        // Each kind is run in turn against the same records folder, so each run's records replace
        // the last ones.
        ASSERT_EQ(ran.exit_code, 0) << example.kind << ": " << ran.standard_error;

        auto command = lines_of(recorded("command").value_or(""));
        // The tool's arguments, one per line: tool, install, -y and the kept package's path.
        ASSERT_EQ(command.size(), 4u) << example.kind;
        EXPECT_THAT(command,
                    ElementsAre(example.tool, "install", "-y",
                                MatchesRegex("/var/tmp/vkt-package\\.[A-Za-z0-9]{6}/" + example.file_name)));
        EXPECT_TRUE(recorded("installed") == package) << example.kind;
        // Owners and modes of the folder, then the file: 755 and 644.
        EXPECT_EQ(recorded("owners"), owner + " 755\n" + owner + " 644\n")
            << "the folder and file belong to the installer's user; others may read but never write them";
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(command[3]).parent_path()))
            << "the kept package is removed after the install";
    }
}

TEST_F(PackageInstall, TheInstallerRefusesOtherBytesThanTheNamedOnesAndRunsNoPackageTool) {
    std::string swapped = package;
    // XOR with 1 flips the lowest bit of byte 1000.
    swapped[1000] ^= 1;
    std::string upper_case = digest;
    for (auto& c : upper_case) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        std::string what;
        std::vector<std::string> arguments;
        std::string input;
        int exit_code;
        std::string message;
    } cases[] = {
        {"one byte changed", {"deb", digest}, swapped, 65, "the package is not the one that was verified"},
        {"bytes added", {"rpm", digest}, package + "x", 65, "the package is not the one that was verified"},
        {"no bytes", {"deb", digest}, "", 65, "the package is not the one that was verified"},
        {"the digest of the empty input", {"deb", core::sha256_hex("")}, package, 65, "not the one"},
        {"not a digest", {"deb", "not a digest"}, package, 64, "usage: vkt-package-installer deb|rpm SHA256"},
        {"upper-case digest", {"deb", upper_case}, package, 64, "usage:"},
        {"unknown kind", {"exe", digest}, package, 64, "usage:"},
        {"no digest", {"deb"}, package, 64, "usage:"},
        {"an argument more", {"deb", digest, "/tmp/other.deb"}, package, 64, "usage:"},
    };
    for (const auto& example : cases) {
        auto ran = run_installer(example.arguments, example.input);
        EXPECT_EQ(ran.exit_code, example.exit_code) << example.what;
        EXPECT_THAT(ran.standard_error, HasSubstr(example.message)) << example.what;
        // In no refusal is the package tool started.
        EXPECT_FALSE(recorded("command")) << example.what << ": the package tool ran";
    }
}

// The update's side, through the installer: what it asks pkexec to run, and what the user reads when the
// install fails, by who failed.
TEST_F(PackageInstall, TheUpdateInstallsThroughTheInstallerAndSaysWhoFailed) {
    // Runs the installer as given, adding nothing.
    const char* kPassOn = R"(exec "$@")";
    const struct {
        std::string what;
        std::string pkexec;
        const char* tool_fails;
        std::optional<std::string> error;
    } cases[] = {
        {"installed", kPassOn, nullptr, std::nullopt},
        {"the package tool fails", kPassOn, "100", "apt-get ended with code 100: E: Unmet dependencies."},
        {"the package tool ends with pkexec's codes", kPassOn, "126",
         "apt-get ended with code 1: E: Unmet dependencies."},
        {"the password is refused",
         "echo 'Error executing command as another user: Not authorized' >&2; exit 127", nullptr,
         "the administrator password wasn't given"},
        {"the installer is given other bytes", R"(printf 'x' | "$@")", nullptr,
         "vkt-package-installer ended with code 65: the package is not the one that was verified; nothing "
         "was "
         "installed"},
    };
    for (const auto& example : cases) {
        asked.clear();
        // Removed so that a previous case's install can't pass the check at 952.
        std::filesystem::remove(records.path() / "installed");
        if (example.tool_fails)
            ::setenv(kToolFailsVariable, example.tool_fails, 1);
        else
            ::unsetenv(kToolFailsVariable);
        auto plan = plan_with_pkexec(app_update::PackageKind::Deb, example.pkexec);
        auto installed = app_update::install_package(verified("vkt-configurator_1.3.0_amd64.deb"), plan);

        // pkexec is asked once, with the installer, the kind and the digest only; no package path
        // is on the command line.
        EXPECT_THAT(asked, ElementsAre(ElementsAre("pkexec", kInstaller, "deb", digest))) << example.what;
        if (example.error) {
            ASSERT_FALSE(installed) << example.what;
            EXPECT_EQ(installed.error(), *example.error) << example.what;
        } else {
            ASSERT_TRUE(installed) << example.what << ": " << installed.error();
            // On success the result is the program that will be run after the install.
            EXPECT_EQ(installed.value(), plan.program);
            EXPECT_TRUE(recorded("installed") == package) << example.what;
        }
    }
}

TEST_F(PackageInstall, AMissingInstallerIsNamedAndPkexecIsNotAsked) {
    auto plan = plan_with_pkexec(app_update::PackageKind::Rpm, R"(exec "$@")");
    // A path under the records folder where no installer exists.
    plan.installer = records.path() / "binaries/vkt-package-installer";
    auto installed = app_update::install_package(verified("vkt-configurator-1.3.0.x86_64.rpm"), plan);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(),
              "the package installer " + plan.installer.string() + " can't be run: No such file or directory")
        << "pkexec would answer a missing program with the code of a refused password";

    plan.installer.clear();
    // With no installer path, the plan's reason is the error, behind a fixed prefix.
    plan.installer_missing = "/proc/self/exe can't be read";
    installed = app_update::install_package(verified("vkt-configurator-1.3.0.x86_64.rpm"), plan);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "the package installer wasn't found: /proc/self/exe can't be read");
    // asked is not cleared between the two installs, so this covers both: pkexec was never asked.
    EXPECT_TRUE(asked.empty());
}

// Everything the user's other processes can reach is changed while pkexec waits for the password: any
// package file named on the command line, every file in the program's cache folder, and the standard input
// itself. What is installed is still the verified package.
TEST_F(PackageInstall, APackageSwappedWhileTheAdministratorIsAskedIsNeverInstalled) {
    auto cache = core::cache_dir() / "app-update";
    std::filesystem::create_directories(cache);
    // A copy in the cache folder gives the script's find something to rewrite.
    std::ofstream(cache / "vkt-configurator_1.3.0_amd64.deb") << package;
    auto plan = plan_with_pkexec(app_update::PackageKind::Deb, R"(
for argument; do
  case "$argument" in *.deb|*.rpm) [ -f "$argument" ] && printf unsigned >"$argument" ;; esac
done
find ')" + cache.string() + R"(' -type f -exec sh -c 'printf unsigned >"$1"' sh {} \;
printf unsigned 2>/dev/null >/dev/stdin || printf unsigned 2>/dev/null >>/dev/stdin
exec "$@")");

    auto installed = app_update::install_package(verified("vkt-configurator_1.3.0_amd64.deb"), plan);
    ASSERT_TRUE(installed) << installed.error();
    // The package goes through standard input, which was read before the script wrote to it, so
    // the rewrites can't change what is installed.
    EXPECT_TRUE(recorded("installed") == package)
        << "installed: " << recorded("installed").value_or("nothing");
    // The cache copy was rewritten, so the script's changes did take place and the install still
    // got the verified bytes.
    EXPECT_EQ(read_file(cache / "vkt-configurator_1.3.0_amd64.deb"), "unsigned") << "the attack did run";
}

}  // namespace
}  // namespace vkt::testing
