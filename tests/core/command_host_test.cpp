// The command host's lanes: where a call runs and which thread hears its answer.
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/command_host.h"
#include "core/registry.h"

namespace vkt::core {
namespace {

using namespace std::chrono_literals;

// Registers two commands on a Registry and calls them through a CommandHost to see on which thread
// each handler runs and on which its answer arrives. NoOutbound discards everything, since these
// commands send nothing. Heard collects what the handler and the answer callback saw;
// CommandHostTest::call resets it, calls the host, marks the return, then waits for the answer and
// for the host to go idle before handing the record back. inline_reader is registered on
// Lane::Inline, and shared_reader on the registry's default lane, which is expected to run it on a
// worker.
class NoOutbound : public Outbound {
    void channel_message(std::int64_t, std::uint64_t, const Json&) override {}
    void event(const std::string&, const Json&) override {}
};

// Where a call's handler ran and where, and whether before `call` returned, its answer came.
struct Heard {
    std::optional<std::thread::id> handler_thread;
    std::optional<std::thread::id> answer_thread;
    bool answered_before_return = false;
    std::optional<CommandResult> result;
};

class CommandHostTest : public ::testing::Test {
  protected:
    CommandHostTest() {
        // record echoes the slot argument back and notes the handler's thread; both commands use
        // it.
        auto record = [this](const Json& args, CommandContext&) {
            heard_.handler_thread = std::this_thread::get_id();
            return CommandResult::success(args.at("slot"));
        };
        // slot must fit ArgType::u8, so a text, 256 and -1 are all refused before any handler
        // runs.
        registry_.add("inline_reader", {{"slot", ArgType::u8()}}, record, Lane::Inline);
        registry_.add("shared_reader", {{"slot", ArgType::u8()}},
                      [this, record](const Json& args, CommandContext& context) {
                          // Held until `call` has returned: run on the caller's thread, it would wait out the
                          // limit.
                          bool released = call_returned_.wait_for(10s) == std::future_status::ready;
                          CommandResult result = record(args, context);
                          // A handler released only by the 10 s timeout returns a failure, so a
                          // wrong lane shows as a failed check instead of a hang.
                          return released ? result : CommandResult::failure("ran before call returned");
                      });
    }

    Heard call(const std::string& name, Json args) {
        heard_ = {};
        std::promise<void> answered, returned_promise;
        // Each call gets a fresh future, so shared_reader waits on this call's return and not on
        // an earlier one.
        call_returned_ = returned_promise.get_future().share();
        // Atomic because the answer may be delivered on a worker while this thread sets the flag.
        std::atomic<bool> returned = false;
        // The callback captures locals by reference; that holds only because call blocks on
        // answered before they go out of scope.
        host_.call(name, std::move(args), std::make_shared<NoOutbound>(), [&](CommandResult result) {
            heard_.answer_thread = std::this_thread::get_id();
            heard_.answered_before_return = !returned;
            heard_.result = std::move(result);
            answered.set_value();
        });
        returned = true;
        returned_promise.set_value();
        EXPECT_EQ(answered.get_future().wait_for(20s), std::future_status::ready);
        // Waiting for idle keeps any work from this call running on when the next call resets
        // heard_.
        host_.wait_idle();
        return heard_;
    }

    Registry registry_;
    CommandHost host_{registry_};
    Heard heard_;
    std::shared_future<void> call_returned_;
};

TEST_F(CommandHostTest, AnswersAnInlineCommandOnTheCallingThreadBeforeCallReturns) {
    Heard heard = call("inline_reader", {{"slot", 7}});
    ASSERT_TRUE(heard.result.has_value());
    EXPECT_EQ(heard.result->value(), 7);
    EXPECT_EQ(heard.handler_thread, std::this_thread::get_id());
    EXPECT_EQ(heard.answer_thread, std::this_thread::get_id());
    EXPECT_TRUE(heard.answered_before_return);
}

TEST_F(CommandHostTest, RefusesBadArgumentsToAnInlineCommandWithoutRunningIt) {
    struct Case {
        Json args;
        std::string refusal;
    };
    const Case cases[] = {
        {Json::object(), "command inline_reader missing required key slot"},
        {{{"slot", "7"}}, "invalid args `slot` for command `inline_reader`: "},
        {{{"slot", 256}}, "invalid args `slot` for command `inline_reader`: "},
        {{{"slot", -1}}, "invalid args `slot` for command `inline_reader`: "},
    };
    for (const auto& [args, refusal] : cases) {
        Heard heard = call("inline_reader", args);
        ASSERT_TRUE(heard.result.has_value()) << args;
        EXPECT_FALSE(heard.result->ok()) << args;
        // rfind(refusal, 0) == 0 checks the prefix only; the type error's detail after the colon
        // is not compared.
        EXPECT_EQ(heard.result->error_text().rfind(refusal, 0), 0u) << heard.result->error_text();
        // The host's refusal must be exactly the text Registry::refusal gives for the same
        // arguments.
        EXPECT_EQ(heard.result->error_text(), registry_.refusal("inline_reader", args).value_or("")) << args;
        EXPECT_FALSE(heard.handler_thread.has_value()) << "the handler ran for " << args;
        EXPECT_EQ(heard.answer_thread, std::this_thread::get_id());
    }
}

TEST_F(CommandHostTest, RunsASharedCommandOnAWorkerAndAnswersFromThereAfterCallReturned) {
    Heard heard = call("shared_reader", {{"slot", 7}});
    ASSERT_TRUE(heard.result.has_value());
    EXPECT_TRUE(heard.result->ok()) << heard.result->error_text();
    ASSERT_TRUE(heard.handler_thread.has_value());
    EXPECT_NE(heard.handler_thread, std::this_thread::get_id());
    EXPECT_EQ(heard.answer_thread, heard.handler_thread);
    EXPECT_FALSE(heard.answered_before_return);
}

}  // namespace
}  // namespace vkt::core
