// The USB driver commands on Linux: nothing is needed, nothing is installed, WinUSB is refused.
#include <gtest/gtest.h>

#include "support/app_fixture.h"

namespace vkt::firmware {
namespace {

// Every variant must answer the same compact JSON byte for byte, so the key order is checked as
// well as the values: the plain check, and both installs whichever reinstall flag they get.
TEST(UsbDriverCommands, SayThatLinuxNeedsNoDriver) {
    testing::AppFixture fixture;
    const std::string nothing_needed = R"({"needed":false,"runtime":true,"updateMode":true})";
    struct Case {
        const char* command;
        Json args;
    };
    // The onEvent objects carry different channel numbers, and the answer does not change with
    // them.
    const Case cases[] = {
        {"check_usb_drivers", Json::object()},
        {"install_usb_drivers", {{"reinstall", false}, {"onEvent", {{"__channel__", 1}}}}},
        {"install_usb_drivers", {{"reinstall", true}, {"onEvent", {{"__channel__", 2}}}}},
    };
    for (const auto& c : cases) {
        auto result = fixture.call(c.command, c.args);
        ASSERT_TRUE(result.ok()) << c.command << ": " << result.error_text();
        EXPECT_EQ(result.value().dump(), nothing_needed) << c.command << " " << c.args.dump();
    }
}

TEST(UsbDriverCommands, RefuseToInstallWinUsb) {
    testing::AppFixture fixture;
    auto result = fixture.call("install_winusb_driver");
    ASSERT_FALSE(result.ok());
    // The refusal is compared through value() as the whole sentence, even though ok() is false.
    EXPECT_EQ(result.value(), "Drivers are only installed on Windows.");
}

}  // namespace
}  // namespace vkt::firmware
