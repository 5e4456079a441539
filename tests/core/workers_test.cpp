// The worker pools, run_on_worker's abnormal end, and the lock that breaks when a holder dies.
#include <atomic>
#include <future>
#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/guarded.h"
#include "core/run_on_worker.h"
#include "core/worker_pool.h"

namespace vkt::core {
namespace {

using ::testing::StartsWith;

// The forty waiting tasks and the one that releases them all share one pool, and the test passes
// only if every waiting task finishes.
TEST(WorkerPool, RunsTasksThatWaitForEachOtherWithoutRunningOutOfThreads) {
    // Forty tasks block until the last one starts: a pool with a fixed number of slots would hang here.
    WorkerPool pool("test");
    constexpr int kWaiting = 40;
    std::promise<void> release;
    // A shared_future can be copied into each task's lambda, so all forty wait on the same
    // promise.
    std::shared_future<void> released = release.get_future().share();
    // Atomic because the tasks increment it from different worker threads.
    std::atomic<int> finished = 0;
    for (int i = 0; i < kWaiting; ++i) {
        pool.submit([released, &finished] {
            released.wait();
            ++finished;
        });
    }
    // The releasing task is submitted last, so it runs only if the pool starts it while all forty
    // earlier tasks are still blocked; otherwise wait_idle never returns.
    pool.submit([&release] { release.set_value(); });
    pool.wait_idle();
    EXPECT_EQ(finished.load(), kWaiting);
}

// run_on_worker passes back whatever CommandResult the operation built, the success value or the
// failure text, unchanged.
TEST(RunOnWorker, HandsBackTheOperationsResultOrError) {
    WorkerPool pool("test");
    EXPECT_EQ(run_on_worker(pool, [] { return CommandResult::success(42); }).value(), 42);
    EXPECT_EQ(run_on_worker(pool, [] { return CommandResult::failure("Read failed: x"); }).error_text(),
              "Read failed: x");
}

// An exception that escapes the operation becomes a failed result whose text is the did-not-finish
// prefix followed by the exception's what() text.
TEST(RunOnWorker, TurnsAnAbnormalEndIntoTheDidNotFinishText) {
    WorkerPool pool("test");
    auto result = run_on_worker(pool, []() -> CommandResult { throw std::runtime_error("stack smashed"); });
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error_text(), "The pedal command did not finish: stack smashed");
}

// lock() hands back an optional access; once a holder unwinds by an exception while the access is
// alive, the guard is broken and both lock() and try_lock() return nothing from then on.
TEST(Guarded, BreaksWhenAHolderEndsAbnormallyAndStaysBroken) {
    Guarded<int> value(1);
    WorkerPool pool("test");
    auto result = run_on_worker(pool, [&value]() -> CommandResult {
        auto access = value.lock();
        **access = 2;
        // The throw comes while access is still in scope, so unwinding passes through the holder.
        throw std::runtime_error("died holding the lock");
    });
    // Only the prefix is checked, since the tail is the exception's own text.
    EXPECT_THAT(result.error_text(), StartsWith(kDidNotFinishPrefix));
    EXPECT_TRUE(value.broken());
    EXPECT_FALSE(value.lock().has_value());
    EXPECT_FALSE(value.try_lock().has_value());
}

// Only an exception that unwinds through the access breaks the guard; one thrown and caught inside
// its scope leaves the guard usable.
TEST(Guarded, StaysWholeWhenAHolderEndsNormallyOrAnExceptionIsCaughtInside) {
    Guarded<int> value(1);
    {
        auto access = value.lock();
        try {
            throw std::runtime_error("handled");
        } catch (const std::exception&) {
        }
    }
    EXPECT_FALSE(value.broken());
    EXPECT_TRUE(value.lock().has_value());
}

}  // namespace
}  // namespace vkt::core
