// Installing the ready package and restarting, the refusals while the pedal is busy, and the next start's
// settling of pending-update.json.
#include <sys/stat.h>

#include <fstream>
#include <future>

#include "app_update/app_update.h"
#include "app_update/app_update_files.h"
#include "app_update/app_update_test_support.h"
#include "core/expected.h"
#include "core/paths.h"
#include "core/sha256.h"
#include "support/log_capture.h"

namespace vkt::testing {
namespace {

// Platform key under which the AppImage package is served, and so the key the check must pick for
// the AppImage tests.
constexpr const char* kAppImageKey = "linux-x86_64-appimage";

// The lambdas installed into the Environment write to `restarted` and the tests read `package`, so
// both live on the fixture for as long as the app under test does.
class RestartTest : public AppUpdateTest {
  protected:
    // Starts with the package downloaded and verified.
    void start_ready(const std::string& platform_key, const std::string& file_name,
                     std::function<void(app_update::Environment&)> adjust = {}) {
        package = test_package(20000);
        // The package bytes are served as the stable 1.3.0 release under `platform_key`; the tests
        // later compare the installed file and the installer's input with these same bytes.
        serve_stable("1.3.0", platform_key, file_name, package);
        serve_catalogue();
        start(std::move(adjust));
        // The check is started by hand, and the wait below blocks until the "ready" event arrives;
        // a null result means it never came, and the setup fails.
        app->call("app_update_check_now");
        ASSERT_FALSE(events->wait_for("ready").is_null());
    }

    // The restart writes its pending record here only once the install went through; the refusal
    // and failure tests check that it is absent.
    std::filesystem::path pending_file() const { return core::data_dir() / app_update::kPendingFileName; }

    // Ready with an AppImage package, installed over `appimage`; the restart is recorded and answers
    // `problem`.
    void start_ready_appimage(const std::filesystem::path& appimage,
                              std::optional<std::string> problem = {}) {
        // The outer lambda runs during start(), but the inner ones run later, inside
        // app_update_restart, so they copy `appimage` and `problem` and do not hold references to
        // this call's parameters.
        start_ready(
            kAppImageKey, "VKT_Pedals_Configurator-1.3.0.AppImage", [&, problem](app_update::Environment& e) {
                // Reporting the running program as an AppImage sends the install down the
                // replace-in-place path, with `appimage` standing as the running program's file.
                e.kind = [] { return std::optional(app_update::PackageKind::AppImage); };
                e.install_plan = [appimage](app_update::PackageKind kind) {
                    app_update::InstallPlan plan;
                    plan.kind = kind;
                    plan.appimage = appimage;
                    return plan;
                };
                // The hook records which program would be started and does not launch it; a set
                // `problem` makes it fail as a failed exec would.
                e.restart = [this, problem](const std::filesystem::path& program) -> core::Expected<void> {
                    restarted.push_back(program);
                    if (problem) return std::unexpected(*problem);
                    return {};
                };
            });
    }

    std::string package;
    std::vector<std::filesystem::path> restarted;
};

// The old AppImage is a small shell script, made owner-only (0700) so that the test can see which
// permission bits the replacement keeps.
TEST_F(RestartTest, AnAppImageIsReplacedInPlaceAndStartedAgain) {
    TempDir folder;
    auto appimage = folder.path() / "VKT_Pedals_Configurator.AppImage";
    std::ofstream(appimage) << "#!/bin/sh\necho old\n";
    ::chmod(appimage.c_str(), 0700);
    start_ready_appimage(appimage);

    EXPECT_TRUE(app->call("app_update_restart").ok());
    // The restart gets the canonical path of the replaced file, and it is called exactly once.
    EXPECT_EQ(restarted, std::vector<std::filesystem::path>{std::filesystem::canonical(appimage)});
    EXPECT_EQ(MinisignSigner::read(appimage), package);
    struct stat info {};
    ASSERT_EQ(::stat(appimage.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0711u);  // the owner's bits kept, run bits for all
    // Replacing in place leaves the folder holding only the AppImage, so any temporary or backup
    // file written beside it would make this count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}),
              1);  // no file left beside it

    // The pending record names the running version (1.2.3), the target (1.3.0) and its notes, for
    // the next start to settle.
    auto pending = app_update::read_pending(core::data_dir());
    ASSERT_EQ(pending.found, app_update::PendingRead::Found::Pending);
    EXPECT_EQ(pending.pending.from, "1.2.3");
    EXPECT_EQ(pending.pending.to, "1.3.0");
    EXPECT_EQ(pending.pending.notes, "What's new in 1.3.0");
    // On disk the record is compact JSON with the keys in the order from, to, notes.
    EXPECT_EQ(MinisignSigner::read(pending_file()),
              R"({"from":"1.2.3","to":"1.3.0","notes":"What's new in 1.3.0"})");
}

// No chmod here: the replacement still has to install even though the old file was never made
// executable.
TEST_F(RestartTest, AnInstalledUpdateThatCannotStartStaysReadyForAnotherTry) {
    TempDir folder;
    auto appimage = folder.path() / "VKT_Pedals_Configurator.AppImage";
    std::ofstream(appimage) << "#!/bin/sh\necho old\n";
    start_ready_appimage(appimage, "exec failed");

    // The install succeeded and only the start failed, so the message asks the user to reopen the
    // app instead of pointing them to the downloads page.
    EXPECT_EQ(app->call("app_update_restart").error_text(),
              "The update is installed. Close the app and open it again to use it.");
    EXPECT_EQ(MinisignSigner::read(appimage), package);
    // The state stays "ready", so the package is kept and the restart can be tried again.
    EXPECT_EQ(app->call("app_update_state").value()["status"]["state"], "ready");
    EXPECT_TRUE(std::filesystem::exists(pending_file())) << "the next start reports the update as installed";
    EXPECT_EQ(app->call("app_update_restart").error_text(),
              "The update is installed. Close the app and open it again to use it.")
        << "the package is still there for a second try";
    // Both calls reached the restart hook, so the second try went through install and restart
    // again.
    EXPECT_EQ(restarted.size(), 2u);
}

// A deb install runs an outside installer, and here it exits with code 100, the way apt-get
// reports unmet dependencies.
TEST_F(RestartTest, AFailedDebInstallLeavesTheManualCommand) {
    std::vector<std::vector<std::string>> ran;
    std::string given;
    start_ready("linux-x86_64-deb", "vkt-configurator_1.3.0_amd64.deb", [&](app_update::Environment& e) {
        e.install_plan = [&](app_update::PackageKind kind) {
            app_update::InstallPlan plan;
            plan.kind = kind;
            plan.installer = VKT_TEST_PACKAGE_INSTALLER;
            // `run` stands in for launching the child process: it records the arguments and the
            // standard input, then returns a failed result.
            plan.run = [&](const std::vector<std::string>& argv, const std::string& input) {
                ran.push_back(argv);
                given = input;
                core::ChildResult result;
                result.exit_code = 100;
                result.standard_error = "E: Unmet dependencies.\n";
                return result;
            };
            return plan;
        };
        e.restart = [&](const std::filesystem::path& program) -> core::Expected<void> {
            restarted.push_back(program);
            return {};
        };
    });

    EXPECT_EQ(app->call("app_update_restart").error_text(),
              "The update wasn't installed. Install it from the downloads page.");
    ASSERT_EQ(ran.size(), 1u);
    // The installer is launched through pkexec with the package kind and the SHA-256 of the
    // verified package, so it can check the bytes it reads against that hash.
    EXPECT_EQ(ran[0], (std::vector<std::string>{"pkexec", VKT_TEST_PACKAGE_INSTALLER, "deb",
                                                core::sha256_hex(package)}));
    // The package goes to the installer on standard input, not as a path, and the test checks that
    // these are exactly the downloaded bytes.
    EXPECT_TRUE(given == package) << "the installer reads the verified bytes themselves";
    // A failed install must neither restart the app nor leave a pending record behind, or the next
    // start would report an update that never went in.
    EXPECT_TRUE(restarted.empty());
    EXPECT_FALSE(std::filesystem::exists(pending_file()));
    auto status = app->call("app_update_state").value()["status"];
    EXPECT_EQ(status["state"], "manual");
    // The reason joins the exit code with the installer's error output, with its trailing newline
    // removed.
    EXPECT_EQ(status["why"], "apt-get ended with code 100: E: Unmet dependencies.");
    // The manual command is built from the package's file name, here
    // "vkt-configurator_1.3.0_amd64.deb".
    EXPECT_EQ(status["command"], "sudo apt install ./vkt-configurator_1.3.0_amd64.deb");
    EXPECT_EQ(events->states().back(), "manual");
}

TEST_F(RestartTest, RefusedWhileAFirmwareUpdateRunsOrAPedalCommandHoldsTheLock) {
    start_ready("linux-x86_64-deb", "vkt-configurator_1.3.0_amd64.deb");

    // While a flash holds the connection, app_update_restart refuses with its own message before
    // it installs anything.
    ASSERT_TRUE(app->connection().begin_firmware_update().has_value());
    EXPECT_EQ(app->call("app_update_restart").error_text(),
              "A firmware update is running. Restart when it has finished.");
    // The flash is ended first so that the second refusal is caused only by the held lock.
    app->connection().end_firmware_update();

    std::promise<void> held;
    std::promise<void> release;
    // The holder thread takes the connection lock and keeps it; `held` makes sure the lock is
    // taken before the restart is tried, and `release` keeps it until the refusal has been
    // checked.
    std::thread holder([&] {
        auto lock = app->connection().lock();
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    EXPECT_EQ(app->call("app_update_restart").error_text(),
              "The app is talking to the pedal. Try again in a moment.");
    release.set_value();
    // The thread is joined only after `release` is set, or it would wait forever inside join.
    holder.join();

    // Neither refusal took the package or wrote the pending file.
    EXPECT_EQ(state().app_update.package_version(), "1.3.0");
    // No refusal wrote the pending file, so the next start has nothing to settle.
    EXPECT_FALSE(std::filesystem::exists(pending_file()));
}

// The install can wait minutes for the administrator's password; a flash started then would be cut off
// mid-write when the program replaces itself, so flashes are held off until the install has failed.
TEST_F(RestartTest, HoldsOffFlashesFromTheFirstCheckUntilTheInstallHasFailed) {
    // `installing` tells the test that the installer is running; `password_given` keeps the
    // installer blocked, the way a password prompt would, until the test lets it go.
    std::promise<void> installing;
    std::promise<void> password_given;
    // A shared_future is used because two lambdas each take their own copy, which std::future
    // cannot do.
    auto answer_password = password_given.get_future().share();
    start_ready("linux-x86_64-deb", "vkt-configurator_1.3.0_amd64.deb", [&](app_update::Environment& e) {
        e.install_plan = [&, answer_password](app_update::PackageKind kind) {
            app_update::InstallPlan plan;
            plan.kind = kind;
            plan.installer = VKT_TEST_PACKAGE_INSTALLER;
            // The installer blocks until the test answers and then exits with code 126, which the
            // app reports as a failed install.
            plan.run = [&, answer_password](const std::vector<std::string>&, const std::string&) {
                installing.set_value();
                answer_password.wait();
                core::ChildResult result;
                result.exit_code = 126;
                return result;
            };
            return plan;
        };
    });

    // The restart runs on its own so the test can try a flash while the install is still waiting.
    auto restart = app->call_async("app_update_restart");
    // The flash is tried only once the installer has really started, so the refusal below comes
    // from the running install.
    installing.get_future().wait();
    auto flash = app->connection().begin_firmware_update();
    EXPECT_EQ(flash.error(),
              "The app is installing its update and restarts in a moment. Update the firmware "
              "after the restart.");
    // The refused flash must not leave a firmware update marked as running.
    EXPECT_FALSE(app->connection().update_running());
    password_given.set_value();

    // Once the install has failed, the restart call returns the downloads-page message.
    EXPECT_EQ(restart.get().error_text(), "The update wasn't installed. Install it from the downloads page.");
    // After the failure, flashes are allowed again, and the flash is ended at once.
    ASSERT_TRUE(app->connection().begin_firmware_update().has_value())
        << "a failed install lets flashes run again";
    app->connection().end_firmware_update();
}

// Each settle() builds a fresh app over the same user folders, the way the next start of the
// program would, and then settles the pending record written beforehand.
class SettleTest : public ::testing::Test {
  protected:
    void settle() {
        app = std::make_unique<AppFixture>();
        // A one-hour first-check delay keeps the background check from running while these tests
        // look at the state.
        app->app().state().app_update.environment().first_check_delay = std::chrono::hours(1);
        app_update::settle_pending_update(app->app().state().update_context);
    }
    // The data folder is created first because the fresh user folders may not have it yet.
    void write_pending(const std::string& text) {
        std::filesystem::create_directories(core::data_dir());
        std::ofstream(core::data_dir() / app_update::kPendingFileName) << text;
    }
    bool pending_exists() { return std::filesystem::exists(core::data_dir() / app_update::kPendingFileName); }

    // Members are destroyed in reverse order, so `app` goes before `log` and `folders`, and the
    // app's last log lines and files are still in place when it shuts down.
    FreshUserFolders folders;
    LogCapture log;
    std::unique_ptr<AppFixture> app;
};

TEST_F(SettleTest, APendingUpdateToThisVersionIsReportedInstalled) {
    // The record's target 1.2.3 is the running version, so the update is reported as installed.
    write_pending(
        R"({"from":"1.2.0","to":"1.2.3","notes":"New","notesByVersion":[{"version":"1.2.3","notes":"New"}]})");
    settle();
    // Settling removes the record, so the report is shown for one start only.
    EXPECT_FALSE(pending_exists());
    auto view = app->call("app_update_state").value();
    EXPECT_EQ(view["afterUpdate"],
              (Json{{"version", "1.2.3"},
                    {"notes", "New"},
                    {"notesByVersion", Json::array({{{"version", "1.2.3"}, {"notes", "New"}}})},
                    {"installed", true}}));
    EXPECT_NE(log.text().find("App update: now running 1.2.3 (was 1.2.0)"), std::string::npos);

    // Once the view says it showed the report, afterUpdate is cleared.
    EXPECT_TRUE(app->call("app_update_after_shown").ok());
    EXPECT_TRUE(app->call("app_update_state").value()["afterUpdate"].is_null());
}

TEST_F(SettleTest, APendingUpdateToAnotherVersionIsReportedNotInstalled) {
    // The target 1.3.0 is not the running 1.2.3, so the update is reported as not installed.
    write_pending(R"({"from":"1.2.3","to":"1.3.0","notes":"New"})");
    settle();
    EXPECT_FALSE(pending_exists());
    auto after = app->call("app_update_state").value()["afterUpdate"];
    EXPECT_EQ(after["version"], "1.3.0");
    EXPECT_EQ(after["installed"], false);
    // The record has no notesByVersion, and the report gives an empty list.
    EXPECT_EQ(after["notesByVersion"], Json::array());
    EXPECT_NE(log.text().find("App update: 1.3.0 didn't install; still running 1.2.3"), std::string::npos);
}

TEST_F(SettleTest, AMalformedPendingFileIsRemovedAndAMissingOneIsNothing) {
    // A record without `to` or `notes` cannot be settled; it is deleted and nothing is reported.
    write_pending(R"({"from":"1.2.3"})");
    settle();
    EXPECT_FALSE(pending_exists());
    EXPECT_TRUE(app->call("app_update_state").value()["afterUpdate"].is_null());

    // A second start, now with no record at all, reports nothing and leaves the status idle.
    app.reset();
    settle();
    auto view = app->call("app_update_state").value();
    EXPECT_TRUE(view["afterUpdate"].is_null());
    EXPECT_EQ(view["status"], (Json{{"state", "idle"}}));
}

TEST_F(SettleTest, TheBackgroundCheckRunsAfterItsDelayAndEndsWithTheProgram) {
    auto recorder = std::make_shared<EventRecorder>();
    app = std::make_unique<AppFixture>();
    auto& state = app->app().state();
    state.server.fill("");  // no server: the check fails at once
    state.events.add_listener(recorder);
    // A 10 ms delay lets the first background check run almost at once.
    state.app_update.environment().first_check_delay = std::chrono::milliseconds(10);
    app_update::settle_pending_update(state.update_context);
    // The wait returns only after the check has failed, so the scheduler is already waiting for
    // the next check when the app is torn down.
    EXPECT_FALSE(recorder->wait_for("checkFailed").is_null());
    // The next check is six hours away; ending the program must not wait for it.
    app.reset();
}

TEST(AppUpdateSettingsTest, TheSettingsFileIsWrittenCompactAndReadWithDefaults) {
    TempDir folder;
    // With no settings file, auto-download defaults to on.
    EXPECT_TRUE(app_update::read_settings(folder.path()).auto_download);
    EXPECT_TRUE(app_update::write_settings(folder.path(), {false, "1.4.0"}).has_value());
    // The settings are saved as compact JSON, with autoDownload before skipped.
    EXPECT_EQ(MinisignSigner::read(folder.path() / "app-update.json"),
              R"({"autoDownload":false,"skipped":"1.4.0"})");
    // No app-update.json.tmp remains beside the settings file after a write.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "app-update.json.tmp"));
    auto read = app_update::read_settings(folder.path());
    EXPECT_FALSE(read.auto_download);
    EXPECT_EQ(read.skipped, "1.4.0");

    // A member of the wrong type falls back to its default and does not turn auto-download off.
    std::ofstream(folder.path() / "app-update.json") << R"({"autoDownload":"yes"})";
    EXPECT_TRUE(app_update::read_settings(folder.path()).auto_download);
    // An empty folder path is refused with an error instead of writing into the current directory.
    EXPECT_EQ(app_update::write_settings("", {}), std::unexpected("no app data folder"));
}

}  // namespace
}  // namespace vkt::testing
