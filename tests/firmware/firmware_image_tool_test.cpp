// The image-making tool and the inspection agree: what the tool is asked to write is what the inspection
// reads back, and each development key maps to its name through this build's key digests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/sha256.h"
#include "firmware/image/firmware_image.h"
#include "support/source_tree.h"

#ifndef VKT_MAKE_FIRMWARE_IMAGE
// With no build-supplied path the macro is an empty string, and tool_path then falls back to the
// copy under the source tree.
#define VKT_MAKE_FIRMWARE_IMAGE ""
#endif

namespace vkt::firmware {
namespace {

// Resolves the tool to run: the configured path when it is not empty, otherwise
// tools/make-firmware-image in the source tree.
std::filesystem::path tool_path() {
    std::filesystem::path configured = VKT_MAKE_FIRMWARE_IMAGE;
    if (!configured.empty()) return configured;
    return testing::source_tree() / "tools" / "make-firmware-image";
}

// The tool's standard output; nothing when it exits with a failure.
std::optional<std::vector<std::uint8_t>> run_tool(const std::string& arguments) {
    // Only the tool path is single-quoted, so spaces in it survive the shell. The arguments go in
    // unquoted, so shell quoting inside them, such as '!~xyz', is removed by the shell before the
    // tool sees it.
    const std::string command = "'" + tool_path().string() + "' " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::vector<std::uint8_t> output;
    std::uint8_t buffer[4096];
    // Reads in 4096-byte chunks until fread returns 0 and appends each chunk, so binary image
    // bytes are kept exactly.
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.insert(output.end(), buffer, buffer + read);
    }
    // A nonzero pclose status, such as a failing exit, drops whatever was read; a caller gets
    // either the whole output or nothing.
    if (pclose(pipe) != 0) return std::nullopt;
    return output;
}

// One tool invocation and the ImageInfo fields the inspection should report for it. Size and
// digest are not listed because they come from the produced file.
struct ToolCase {
    std::string arguments;
    std::string version;
    std::uint32_t build_num;
    std::optional<std::string> build_id;
    SigningKey key;
};

TEST(MakeFirmwareImage, WritesImagesThatInspectAsAsked) {
    // The cases cover build number 0 and 4294967295 (the uint32 maximum), a missing build id read
    // back as nullopt, and --key none read as Unknown. The last case passes no --key and is still
    // expected to inspect as Dev.
    const std::vector<ToolCase> cases = {
        {"--version 1.4.0 --build 42 --build-id abc123 --key dev", "1.4.0", 42, "abc123", SigningKey::Dev},
        {"--version 2.0.7 --build 4294967295 --build-id '!~xyz' --key vkt-1", "2.0.7", 4294967295u, "!~xyz",
         SigningKey::Vkt1},
        {"--version 0.255.65535 --build 0 --build-id 12345678 --key vkt-2", "0.255.65535", 0, "12345678",
         SigningKey::Vkt2},
        {"--version 1.3.2 --build 7 --key none", "1.3.2", 7, std::nullopt, SigningKey::Unknown},
        {"--version 1.5.1 --build 9 --build-id p --protected-tlv --body-size 80", "1.5.1", 9, "p",
         SigningKey::Dev},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.arguments);
        auto file = run_tool(c.arguments);
        ASSERT_TRUE(file);
        auto info = inspect_image(*file);
        ASSERT_TRUE(info.has_value()) << info.error();
        // Size and SHA-256 are taken from the tool's own output, so this comparison checks only
        // the fields the case asked for.
        EXPECT_EQ(*info, (ImageInfo{c.version, c.build_num, c.build_id, file->size(), core::sha256_hex(*file),
                                    c.key}));
    }
}

TEST(MakeFirmwareImage, TrailingBytesAndProtectedHashBehaveAsTheInspectionExpects) {
    auto plain = run_tool("--version 1.4.0 --build 42");
    auto trailed = run_tool("--version 1.4.0 --build 42 --trailing 100");
    ASSERT_TRUE(plain && trailed);
    // Two runs with identical options must produce identical bytes.
    EXPECT_EQ(*plain, run_tool("--version 1.4.0 --build 42")) << "the same options give the same bytes";
    auto info = inspect_image(*trailed);
    ASSERT_TRUE(info.has_value()) << info.error();
    // The 100 appended bytes are counted in the inspected size and do not make the inspection
    // fail.
    EXPECT_EQ(info->size, plain->size() + 100);

    auto protected_sha = run_tool("--version 1.4.0 --build 42 --protected-sha");
    ASSERT_TRUE(protected_sha);
    auto rejected = inspect_image(*protected_sha);
    ASSERT_FALSE(rejected.has_value());
    // --protected-sha yields an image whose recorded digest disagrees with its contents, so the
    // inspection must reject it with this exact text.
    EXPECT_EQ(rejected.error(), "The image is damaged: its SHA-256 doesn't match");
}

TEST(MakeFirmwareImage, RefusesWhatItCannotWrite) {
    // Each of these must make the tool exit with failure: a missing --version, an unknown key
    // name, and a nine-character build id. The eight-character id 12345678 is accepted above.
    for (const char* arguments : {"--build 1", "--version 1.4.0 --build 1 --key vkt-3",
                                  "--version 1.4.0 --build 1 --build-id 123456789"}) {
        SCOPED_TRACE(arguments);
        // Standard error is sent to /dev/null so the tool's expected complaints stay out of the
        // test output.
        EXPECT_FALSE(run_tool(std::string(arguments) + " 2>/dev/null"));
    }
}

}  // namespace
}  // namespace vkt::firmware
