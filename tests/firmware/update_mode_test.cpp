// The update-mode key check and the USB presence check on fake USB device trees, and wait_for_pedal on the
// simulated pedal.
#include <chrono>
#include <future>
#include <limits>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/expected.h"
#include "firmware/usb/update_mode.h"
#include "fixtures/usb/fake_usb_tree.h"
#include "pedal/simulated_pedal.h"
#include "support/app_fixture.h"
#include "support/log_capture.h"

namespace vkt::firmware {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Only the three whole product strings name a known key. Any other string ending in " key)"
// carries a marker the code doesn't know and reads Unknown, while a string without that ending,
// the empty string included, reads Dev. Matching is case-sensitive and allows no extra character
// before or after, so a trailing space or a leading x changes the answer.
TEST(UpdateModeKey, ReadsTheKeyFromTheWholeProductString) {
    const std::pair<std::string, SigningKey> cases[] = {
        {"VKT Pedals DFU (VKT key 1)", SigningKey::Vkt1},
        {"VKT Pedals DFU (VKT key 2)", SigningKey::Vkt2},
        {"VKT Pedals DFU (dev key)", SigningKey::Dev},
        // Key markers that are none of the known strings.
        {"VKT Pedals DFU (VKT-3 key)", SigningKey::Unknown},
        {"VKT Pedals DFU (VKT key 1 key)", SigningKey::Unknown},
        {"xVKT Pedals DFU (dev key)", SigningKey::Unknown},
        {"VKT Pedals DFU (dev key)(dev key)", SigningKey::Unknown},
        {"vkt pedals dfu (dev key)", SigningKey::Unknown},
        {" key)", SigningKey::Unknown},
        // No key marker: bootloaders that hold the development key.
        {"VKT Pedals DFU", SigningKey::Dev},
        {"VKT Pedals DFU (VKT key 3)", SigningKey::Dev},
        {"xVKT Pedals DFU (VKT key 1)", SigningKey::Dev},
        {"vkt pedals dfu (vkt key 1)", SigningKey::Dev},
        {"VKT Pedals DFU (VKT key 1) ", SigningKey::Dev},
        {"key)", SigningKey::Dev},
        {"", SigningKey::Dev},
    };
    // The product is printed in quotes so a failing case shows stray spaces or an empty string.
    for (const auto& [product, key] : cases)
        EXPECT_EQ(update_mode_key(product), key) << '"' << product << '"';
}

// Each case gives the pedal's product string, the image's key and whether another key is allowed.
// The table shows four rules: a missing image key is treated as an unknown key, and an unknown key
// never matches even another unknown key. A product string with no marker counts as the
// development key, and allowing another key lifts every refusal.
TEST(UpdateModeKeyCheck, RefusesOnlyAnImageForAnotherKeyThanThePedalsInUpdateMode) {
    const std::string key1 = "VKT Pedals DFU (VKT key 1)";
    const std::string key2 = "VKT Pedals DFU (VKT key 2)";
    const std::string unknown = "VKT Pedals DFU (VKT-9 key)";
    struct Case {
        std::optional<std::string> pedal_product;  // nothing: no pedal in update mode
        std::optional<std::string> image_key;
        bool allow_other_key;
        std::optional<std::string> refusal;
    };
    // Builds the expected message from the two key names as the user reads them (VKT key 1, VKT
    // key 2, the development key or an unknown key), the image's first and the pedal's second.
    auto refusal = [](const std::string& image, const std::string& pedal) {
        return "This image is for pedals with " + image + "; this pedal has " + pedal +
               " and would keep its firmware.";
    };
    const Case cases[] = {
        {std::nullopt, "vkt-1", false, std::nullopt},
        {std::nullopt, std::nullopt, false, std::nullopt},
        {key1, "vkt-1", false, std::nullopt},
        {key2, "vkt-2", false, std::nullopt},
        {key2, "vkt-1", false, refusal("VKT key 1", "VKT key 2")},
        {key1, "dev", false, refusal("the development key", "VKT key 1")},
        {"VKT Pedals DFU (dev key)", "dev", false, std::nullopt},
        {"VKT Pedals DFU", "dev", false, std::nullopt},
        {"VKT Pedals DFU", "vkt-1", false, refusal("VKT key 1", "the development key")},
        {key1, std::nullopt, false, refusal("an unknown key", "VKT key 1")},
        {unknown, "vkt-1", false, refusal("VKT key 1", "an unknown key")},
        {unknown, "unknown", false, refusal("an unknown key", "an unknown key")},
        {unknown, std::nullopt, false, refusal("an unknown key", "an unknown key")},
        {key2, "vkt-1", true, std::nullopt},
        {unknown, std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) {
        // A normal-mode pedal sits in every tree, yet the cases without an update-mode pedal are
        // never refused, so only a pedal in update mode is checked.
        testing::FakeUsbTree usb;
        usb.add_normal_mode_pedal("1-1");
        if (c.pedal_product) usb.add_update_mode_pedal(c.pedal_product, "1-2");
        auto failure = check_update_mode_key(c.image_key, c.allow_other_key, usb.tree());
        std::string label = c.pedal_product.value_or("no update-mode pedal") + " / " +
                            c.image_key.value_or("no key") + (c.allow_other_key ? " / allowed" : "");
        // Asserting here stops the case before *c.refusal is read when a refusal came but none was
        // expected.
        ASSERT_EQ(failure.has_value(), c.refusal.has_value()) << label;
        if (!failure) continue;
        EXPECT_EQ(failure->code, "wrongKey") << label;
        EXPECT_EQ(failure->message, *c.refusal) << label;
        // In every refused case here the serialised failure also says inUpdateMode true and
        // carries an empty log.
        EXPECT_EQ(
            to_json(*failure).dump(),
            Json({{"code", "wrongKey"}, {"message", *c.refusal}, {"inUpdateMode", true}, {"log", ""}}).dump())
            << label;
    }
}

// Added out of order, 1-3 holds key 2 and 1-1 key 1. The key-1 image passing and the key-2 image
// being refused show the check reads the pedal at 1-1, not the one added first.
TEST(UpdateModeKeyCheck, TakesTheFirstPedalInUpdateMode) {
    testing::FakeUsbTree usb;
    usb.add({"1-3", "0483", "ffff", "VKT Pedals DFU (VKT key 2)", 1, 8, true});
    usb.add({"1-1", "0483", "ffff", "VKT Pedals DFU (VKT key 1)", 1, 7, true});
    EXPECT_FALSE(check_update_mode_key(SigningKey::Vkt1, false, usb.tree()));
    EXPECT_TRUE(check_update_mode_key(SigningKey::Vkt2, false, usb.tree()));
}

// When the product string is missing, or the device folder can't be listed, the check returns no
// failure and only logs a warning.
TEST(UpdateModeKeyCheck, LetsTheFlashGoOnWithAWarningWhenNoKeyCanBeRead) {
    testing::LogCapture log;
    testing::FakeUsbTree usb;
    usb.add_update_mode_pedal(std::nullopt);
    EXPECT_FALSE(check_update_mode_key(SigningKey::Vkt1, false, usb.tree()));
    // The tree gets a device folder that doesn't exist, so listing it fails.
    EXPECT_FALSE(check_update_mode_key(SigningKey::Vkt1, false, {usb.devices() / "gone", usb.nodes()}));

    auto text = log.text();
    EXPECT_THAT(text,
                HasSubstr("[vkt_configurator_lib::update_mode][WARN] The product string of the pedal in "
                          "update mode can't be read: its key isn't checked"));
    EXPECT_THAT(text,
                HasSubstr("[vkt_configurator_lib::update_mode][WARN] Could not list USB devices for the "
                          "update-mode key: "));
}

// The pedal is found by vendor 0483 with product a575 in normal mode or ffff in update mode. The
// update-mode case has no product string at all, so the match rests on the IDs. The same product
// ID under another vendor, or the vendor's other product, isn't a pedal.
TEST(PedalOnUsb, SeesThePedalInEitherModeAndNothingElse) {
    struct Case {
        const char* name;
        std::optional<testing::FakeUsbTree::Device> device;
        bool present;
    };
    const Case cases[] = {
        {"normal mode", testing::FakeUsbTree::Device{"1-2", "0483", "a575", "VKT Pedals"}, true},
        {"update mode", testing::FakeUsbTree::Device{"1-2", "0483", "ffff", std::nullopt}, true},
        {"another maker's a575", testing::FakeUsbTree::Device{"1-2", "1234", "a575", "Other"}, false},
        {"another product of the vendor", testing::FakeUsbTree::Device{"1-2", "0483", "5740", "Other"},
         false},
        {"no device", std::nullopt, false},
    };
    for (const auto& c : cases) {
        testing::FakeUsbTree usb;
        if (c.device) usb.add(*c.device);
        EXPECT_EQ(pedal_on_usb(usb.tree()), c.present) << c.name;
    }
}

// A device folder that can't be listed answers false, as an absent pedal does, and logs why.
TEST(PedalOnUsb, AnswersFalseWithAWarningWhenTheTreeCannotBeRead) {
    testing::LogCapture log;
    testing::FakeUsbTree usb;
    EXPECT_FALSE(pedal_on_usb({usb.devices() / "gone", usb.nodes()}));
    EXPECT_THAT(log.text(),
                HasSubstr("[vkt_configurator_lib::update_mode][WARN] Could not list USB devices: "));
}

// Counts the enumerations that reach the simulated pedal.
class CountingBackend : public pedal::HidBackend {
  public:
    explicit CountingBackend(std::shared_ptr<pedal::HidBackend> inner) : inner_(std::move(inner)) {}
    // Each start() is one enumeration; the count tells the tests how many times wait_for_pedal
    // looked, while the inner backend gives the actual answer.
    core::Expected<std::unique_ptr<pedal::HidContext>> start() override {
        ++starts;
        return inner_->start();
    }
    std::atomic<int> starts{0};

  private:
    std::shared_ptr<pedal::HidBackend> inner_;
};

// Each test gets a fresh simulated pedal; unplugging or plugging it in changes what the backend's
// enumerations find.
class WaitForPedal : public ::testing::Test {
  protected:
    std::shared_ptr<pedal::SimulatedPedal> pedal_ = std::make_shared<pedal::SimulatedPedal>();
    // Declared after pedal_, so member initialisation order builds the pedal before the backend
    // that shares it.
    CountingBackend backend_{std::make_shared<pedal::SimulatedBackend>(pedal_)};

    // Returns whether the pedal was found and how long wait_for_pedal took on the steady clock.
    std::pair<bool, std::chrono::milliseconds> timed_wait(std::chrono::milliseconds timeout) {
        auto started = std::chrono::steady_clock::now();
        bool found = wait_for_pedal(backend_, timeout);
        return {found, std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - started)};
    }
};

TEST_F(WaitForPedal, AnswersAtOnceForAPedalThatIsThere) {
    auto [found, took] = timed_wait(10s);
    EXPECT_TRUE(found);
    EXPECT_LT(took, 400ms);
    EXPECT_EQ(backend_.starts, 1);
}

// Even a zero time-out looks exactly once before giving up.
TEST_F(WaitForPedal, LooksOnceWithNoTimeAllowed) {
    pedal_->unplug();
    auto [found, took] = timed_wait(0ms);
    EXPECT_FALSE(found);
    EXPECT_LT(took, 400ms);
    EXPECT_EQ(backend_.starts, 1);
}

// The pedal returns 700 ms in on another thread; the future from std::async waits for that thread
// when it is destroyed at the end of the test.
TEST_F(WaitForPedal, SeesAPedalThatComesBackWithinTheTime) {
    pedal_->unplug();
    auto plug = std::async(std::launch::async, [this] {
        std::this_thread::sleep_for(700ms);
        pedal_->plug_in();
    });
    auto [found, took] = timed_wait(10s);
    EXPECT_TRUE(found);
    EXPECT_GE(took, 700ms);
    EXPECT_LT(took, 2500ms) << "looked again soon after it came back";
}

// Looks at 0, 500 and 1000 ms fall inside the 1200 ms deadline. The fourth, at 1500 ms, is the
// first past it and the last, hence four starts and a time of at least 1200 ms.
TEST_F(WaitForPedal, GivesUpAfterTheDeadlineLookingEveryHalfSecond) {
    pedal_->unplug();
    auto [found, took] = timed_wait(1200ms);
    EXPECT_FALSE(found);
    EXPECT_GE(took, 1200ms);
    EXPECT_LT(took, 3000ms);
    EXPECT_EQ(backend_.starts, 4) << "at 0, 500, 1000 and 1500 ms";
}

// The command takes timeoutMs and returns a plain true or false as its value.
TEST(WaitForPedalCommand, AnswersTrueOrFalseOnTheSimulatedPedal) {
    testing::AppFixture fixture;
    auto present = fixture.call("wait_for_pedal", {{"timeoutMs", 0}});
    ASSERT_TRUE(present.ok()) << present.error_text();
    EXPECT_EQ(present.value(), true);

    fixture.pedal().unplug();
    auto absent = fixture.call("wait_for_pedal", {{"timeoutMs", 0}});
    ASSERT_TRUE(absent.ok()) << "a missing pedal is an answer, not a failure";
    EXPECT_EQ(absent.value(), false);

    // The largest time-out the argument allows waits instead of overflowing into the past.
    auto plug = std::async(std::launch::async, [&] {
        // Plugs the pedal back 600 ms in, so the longest wait ends once it is seen.
        std::this_thread::sleep_for(600ms);
        fixture.pedal().plug_in();
    });
    auto longest = fixture.call("wait_for_pedal", {{"timeoutMs", std::numeric_limits<std::uint64_t>::max()}});
    EXPECT_EQ(longest.value(), true);
}

}  // namespace
}  // namespace vkt::firmware
