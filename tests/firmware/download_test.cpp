// `download_firmware` end to end against a real HTTPS server on loopback: the body checks in their order,
// progress messages, the saved file's name and place, and that nothing is kept of a rejected body.
#include "firmware/download.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/registry.h"
#include "core/sha256.h"
#include "firmware/catalogue_test_support.h"
#include "support/app_fixture.h"
#include "support/https_test_server.h"
#include "support/log_capture.h"
#include "support/source_tree.h"

namespace vkt::firmware {
namespace {

// A pedal image from the image-making tool (tools/make-firmware-image).
std::string make_image(const std::string& arguments) {
    // Runs the tool through the shell with its path in single quotes, so a source tree path with
    // spaces stays one word, while `arguments` is split by the shell. Standard output is read in
    // 4096-byte reads until fread returns 0. A non-zero exit status throws instead of returning
    // what was read.
    auto tool = testing::source_tree() / "tools" / "make-firmware-image";
    FILE* pipe = popen(("'" + tool.string() + "' " + arguments).c_str(), "r");
    if (!pipe) throw std::runtime_error("make-firmware-image did not start");
    std::string image;
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        image.append(buffer, read);
    if (pclose(pipe) != 0) throw std::runtime_error("make-firmware-image failed");
    return image;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Keeps only messages sent on channel 7, which is the channel download() asks for in onProgress,
// and drops events. Both members take the same mutex, so messages() never reads the list during an
// append, and it returns a copy.
class ChannelRecorder : public core::Outbound {
  public:
    void channel_message(std::int64_t channel, std::uint64_t, const Json& message) override {
        std::lock_guard lock(mutex_);
        if (channel == 7) messages_.push_back(message);
    }
    void event(const std::string&, const Json&) override {}
    std::vector<Json> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }

  private:
    std::mutex mutex_;
    std::vector<Json> messages_;
};

// Members are built in declaration order, so FreshUserFolders has redirected the per-user folders
// and LogCapture exists before AppFixture creates the app, as the helper header asks. On teardown
// the app goes before the variables are restored.
class FirmwareDownload : public ::testing::Test {
  protected:
    testing::FreshUserFolders folders;
    testing::LogCapture log;
    testing::AppFixture fixture;
    testing::HttpsTestServer server;
    std::shared_ptr<ChannelRecorder> recorder = std::make_shared<ChannelRecorder>();
    // Made once: the tool is a Node program, and starting it is most of a test's time.
    static const std::string& listed_image() {
        // These arguments fix what the image reports: version 1.4.0, build 42 and build id abc123,
        // which the saved-image JSON check expects.
        static const std::string made =
            make_image("--version 1.4.0 --build 42 --build-id abc123 --body-size 120000");
        return made;
    }
    // Each test binds a reference to the shared image; a test that needs other bytes copies it
    // first, as the rejection test does.
    const std::string& image = listed_image();

    // Lists `body` with its real size and SHA-256 at `path` on this test's server. A test can list
    // one body and serve another to reach a chosen check.
    CatalogueEntry entry_for(const std::string& path, const std::string& body,
                             const std::string& version = "1.4.0") {
        CatalogueEntry entry;
        entry.version = version;
        entry.channel = "stable";
        entry.url = server.url(path);
        entry.size = body.size();
        entry.sha256 = core::sha256_hex(body);
        entry.min_app = "1.0.0";
        entry.signing_key = "dev";
        return entry;
    }
    // Replaces the offered firmware list, so in the rejection test each case sees only its own
    // entry.
    void offer(std::vector<CatalogueEntry> entries) {
        ASSERT_TRUE(fixture.app().state().firmware.set_offered(std::move(entries)));
    }
    // Calls the command through the registry as the app does; the onProgress value asks for
    // progress on channel 7, and the recorder in the context receives it.
    core::CommandResult download(const std::string& sha256) {
        core::CommandContext context(recorder);
        return fixture.app().registry().call(
            "download_firmware", Json{{"sha256", sha256}, {"onProgress", {{"__channel__", 7}}}}, context);
    }
    // Downloads land under the cache folder, which FreshUserFolders pointed at a fresh temporary
    // folder, so only this test's files are there.
    std::filesystem::path firmware_folder() const { return core::cache_dir() / "firmware"; }
};

TEST_F(FirmwareDownload, SavesAVerifiedImageUnderItsReleaseName) {
    server.serve("/fw/1.4.0.bin", image);
    server.start();
    CatalogueEntry entry = entry_for("/fw/1.4.0.bin", image);
    offer({entry});

    // The command gets the digest in upper case while the listed one is lower case, so success
    // shows the lookup ignores case. The unsigned char cast keeps toupper defined for every byte.
    std::string upper = entry.sha256;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto result = download(upper);
    ASSERT_TRUE(result.ok()) << result.error_text();

    // The saved name joins the version and the first 12 hex digits of the digest, e.g.
    // vektorik-pedal-1.4.0-<12 digits>.bin.
    auto path = firmware_folder() / ("vektorik-pedal-1.4.0-" + entry.sha256.substr(0, 12) + ".bin");
    EXPECT_EQ(result.value()["path"], path.string());
    // Compared as dumped text, so the member order is checked as well as the values.
    EXPECT_EQ(result.value()["image"].dump(),
              R"({"version":"1.4.0","buildNum":42,"buildId":"abc123","size":)" +
                  std::to_string(image.size()) + R"(,"sha256":")" + entry.sha256 +
                  R"(","signingKey":"dev"})");
    EXPECT_EQ(read_file(path), image);
    // Exactly one entry: no partial or temporary file is left beside the saved image.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(firmware_folder()), {}), 1);

    // Both levels of the optional must hold a value for the saved path, and the recorded digest
    // must be the listed one.
    auto recorded = fixture.app().state().firmware.verified_image(path);
    ASSERT_TRUE(recorded.has_value());
    ASSERT_TRUE(recorded->has_value());
    EXPECT_EQ((*recorded)->sha256, entry.sha256);

    // Progress: one message per piece, growing, ending at the expected size.
    auto messages = recorder->messages();
    // Two or more messages means the body arrived in more than one piece; each `received` must be
    // larger than the last, and every `total` is the image size.
    ASSERT_GE(messages.size(), 2u);
    std::uint64_t previous = 0;
    for (const auto& message : messages) {
        EXPECT_EQ(message["total"], image.size());
        EXPECT_GT(message["received"].get<std::uint64_t>(), previous);
        previous = message["received"];
    }
    EXPECT_EQ(messages.back()["received"], image.size());

    std::string logged = log.text();
    EXPECT_NE(
        logged.find("[vkt_configurator_lib::firmware][INFO] Downloading firmware 1.4.0 from " + entry.url),
        std::string::npos);
    EXPECT_NE(logged.find("[INFO] Firmware 1.4.0 verified and saved to " + path.string()), std::string::npos);
}

TEST_F(FirmwareDownload, RejectsABodyThatIsNotTheListedImageAndKeepsNothing) {
    // One body per check: one byte too many, one too few, the right length with one bit flipped at
    // byte 1000, and a valid image that says it is 1.5.0.
    std::string long_body = image + "x";
    std::string short_body = image.substr(0, image.size() - 1);
    std::string other_bytes = image;
    other_bytes[1000] =
        static_cast<char>(other_bytes[1000] ^ 0x01);  // inside the body: the image hash breaks
    std::string newer = make_image("--version 1.5.0 --build 43 --body-size 120000");
    server.serve("/fw/long.bin", long_body);
    server.serve("/fw/short.bin", short_body);
    server.serve("/fw/other.bin", other_bytes);
    server.serve("/fw/newer.bin", newer);
    server.start();

    struct Case {
        CatalogueEntry entry;
        std::string message;
    };
    // These entries list the real image's size and digest while the server sends other bytes, so
    // the size rules and then the digest rule fire.
    CatalogueEntry long_entry = entry_for("/fw/long.bin", image);
    CatalogueEntry short_entry = entry_for("/fw/short.bin", image);
    CatalogueEntry hash_entry = entry_for("/fw/other.bin", image);  // right size, the listed image's digest
    CatalogueEntry damaged_entry =
        entry_for("/fw/other.bin", other_bytes);  // listed as it is, but not an image
    // The damaged body is listed with its own size and digest, so it passes both and fails only
    // image inspection; the expected text is taken from inspect_image on the same bytes, which
    // must fail for the case to mean anything.
    auto inspection = inspect_image(
        std::span(reinterpret_cast<const std::uint8_t*>(other_bytes.data()), other_bytes.size()));
    ASSERT_FALSE(inspection.has_value());
    // Listed as 1.4.0 with the newer image's own digest, so only the version the image reports
    // disagrees.
    CatalogueEntry version_entry = entry_for("/fw/newer.bin", newer, "1.4.0");
    const std::vector<Case> cases = {
        {long_entry,
         long_entry.url + " sent more than the expected " + std::to_string(image.size()) + " bytes"},
        {short_entry, "The downloaded firmware 1.4.0 is not usable: " + std::to_string(image.size() - 1) +
                          " bytes instead of " + std::to_string(image.size())},
        {hash_entry,
         "The downloaded firmware 1.4.0 is not usable: its SHA-256 doesn't match the firmware list"},
        {damaged_entry, "The downloaded firmware 1.4.0 is not usable: " + inspection.error()},
        {version_entry, "The downloaded firmware 1.4.0 is not usable: the image says it is 1.5.0"},
    };
    for (const auto& c : cases) {
        offer({c.entry});
        auto result = download(c.entry.sha256);
        ASSERT_FALSE(result.ok()) << c.message;
        // Only the prefix is compared, so the error text may go on after the expected message.
        EXPECT_EQ(result.error_text().substr(0, c.message.size()), c.message);
        // firmware_file_name gives the name a successful download would have used; nothing may be
        // there after a rejection.
        EXPECT_FALSE(std::filesystem::exists(firmware_folder() / firmware_file_name(c.entry))) << c.message;
    }
    // After all five cases the folder is absent or empty.
    EXPECT_FALSE(std::filesystem::exists(firmware_folder()) && !std::filesystem::is_empty(firmware_folder()));

    // An overrunning body is logged as a failed download, a version mismatch as a rejected one.
    std::string logged = log.text();
    EXPECT_NE(logged.find("[ERROR] Firmware 1.4.0 download failed: " + long_entry.url + " sent more than"),
              std::string::npos);
    EXPECT_NE(logged.find("[ERROR] Firmware 1.4.0 download rejected: the image says it is 1.5.0"),
              std::string::npos);
}

TEST_F(FirmwareDownload, AReplacedFileNoLongerPassesTheRecheck) {
    server.serve("/fw/1.4.0.bin", image);
    server.start();
    CatalogueEntry entry = entry_for("/fw/1.4.0.bin", image);
    offer({entry});
    // The first download must succeed, so the second finds a file and a record to replace.
    ASSERT_TRUE(download(entry.sha256).ok());
    // A second download of the same release replaces the file and its record.
    auto result = download(entry.sha256);
    ASSERT_TRUE(result.ok());
    std::filesystem::path path = result.value()["path"].get<std::string>();

    auto& state = fixture.app().state().firmware;
    using Problem = VerifiedFileCheck::Problem;
    // The file as saved passes; a path never recorded is NotVerified, even one that only adds a
    // suffix to the real name.
    EXPECT_EQ(recheck_verified_file(state, path).problem, Problem::None);
    EXPECT_EQ(recheck_verified_file(state, path.string() + ".copy").problem, Problem::NotVerified);
    // The temporary stream appends one byte and closes at the end of the statement, before the
    // recheck reads the file.
    std::ofstream(path, std::ios::binary | std::ios::app) << 'x';
    auto changed = recheck_verified_file(state, path);
    EXPECT_EQ(changed.problem, Problem::Changed);
    // The changed file still reads as the 1.4.0 image, and the result carries its details with the
    // Changed problem.
    ASSERT_TRUE(changed.image.has_value());
    EXPECT_EQ(changed.image->version, "1.4.0");
    std::filesystem::remove(path);
    // A missing file and a folder in its place both count as Unreadable.
    EXPECT_EQ(recheck_verified_file(state, path).problem, Problem::Unreadable);
    std::filesystem::create_directory(path);
    EXPECT_EQ(recheck_verified_file(state, path).problem, Problem::Unreadable);
}

}  // namespace
}  // namespace vkt::firmware
