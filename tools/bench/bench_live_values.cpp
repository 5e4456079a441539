// How much of a read_live_values call is the configurator's own: the whole command path (registry, executor,
// blocking worker, lock, codec, JSON) and the exchange alone, against the simulated pedal with a report
// always queued so that no USB frame is waited for. Then the parts of the cheap call the window benchmark
// times (platform_info): its argument check, the command, its answer's text, the whole path through the
// command host, and what a hand-off to a worker and back costs a command that does nothing. Prints figures;
// fails nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <vector>

#include "app/app.h"
#include "core/command_host.h"
#include "core/logger.h"
#include "core/registry.h"
#include "pedal/hid_service.h"
#include "pedal/live_values.h"
#include "pedal/simulated_pedal.h"

namespace {

using Clock = std::chrono::steady_clock;

// Discards every channel message and event, so commands that report to a window cost nothing extra
// here.
class NoOutbound : public vkt::core::Outbound {
    void channel_message(std::int64_t, std::uint64_t, const vkt::Json&) override {}
    void event(const std::string&, const vkt::Json&) override {}
};

struct Figures {
    double median_us, p99_us, per_second;
};

// Times each call on its own, then sorts the samples and picks by index: with count 20000 the
// median is samples[10000] and the p99 is samples[19800]. count must be positive, since an empty
// vector would be indexed. The rate is count divided by the wall time of the whole loop, sample
// bookkeeping included.
template <typename Call>
Figures measure(int count, Call&& call) {
    std::vector<double> samples;
    samples.reserve(count);
    auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        auto before = Clock::now();
        call();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
    }
    double total_s = std::chrono::duration<double>(Clock::now() - start).count();
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 99 / 100], count / total_s};
}

void print(const char* what, const Figures& figures) {
    std::printf("%-44s median %7.2f us   p99 %7.2f us   %9.0f calls/s\n", what, figures.median_us,
                figures.p99_us, figures.per_second);
}

}  // namespace

int main() {
    using namespace vkt;
    // Logs go to a fixed folder under /tmp rather than a temporary folder.
    core::log::open("/tmp/vkt-bench-logs", core::log::Console::StandardError);
    auto pedal = std::make_shared<pedal::SimulatedPedal>();
    core::NoDesktop desktop;
    core::App app(core::Options{}, desktop, std::make_shared<pedal::SimulatedBackend>(pedal));
    auto outbound = std::make_shared<NoOutbound>();
    // Blocks on the asynchronous command host: the callback fills a promise and this thread waits
    // on its future, so each figure includes the hand-off to the worker and back. The promise is
    // captured by reference, so the wait must finish before it leaves scope, as it does here.
    auto call = [&](const char* name, Json args) {
        std::promise<core::CommandResult> answer;
        app.commands().call(name, std::move(args), outbound,
                            [&answer](core::CommandResult result) { answer.set_value(std::move(result)); });
        return answer.get_future().get();
    };
    // read_live_values needs a connected pedal; without one the benchmark exits with status 1.
    if (!call("connect_device", {{"vid", 1155}, {"pid", 42357}}).ok()) {
        std::fprintf(stderr, "could not connect to the simulated pedal\n");
        return 1;
    }
    // With automatic reports off, the pedal answers only with what is queued, so every measured
    // call queues one report first and never waits for a USB frame.
    pedal->set_automatic_input_reports(false);
    const std::vector<std::uint8_t> report = {0x01, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x00};

    constexpr int kCalls = 20000;
    auto command = [&] {
        pedal->queue_input_report(report);
        if (!call("read_live_values", Json::object()).ok()) std::abort();
    };
    // These warm-up calls are left out of the figures.
    for (int i = 0; i < 1000; ++i) command();  // warm the pools up
    print("read_live_values, whole command path", measure(kCalls, command));

    auto& registry = app.registry();
    core::CommandContext context(outbound);
    // Same registry and arguments, but on this thread: the gap to the whole command path is the
    // cost of the host and its worker.
    print("read_live_values, registry on this thread", measure(kCalls, [&] {
              pedal->queue_input_report(report);
              if (!registry.call("read_live_values", Json::object(), context).ok()) std::abort();
          }));
    auto& connection = app.state().connection;
    // Skips the registry and its argument check as well, and runs the exchange over the connection
    // that connect_device opened above.
    print("read_live_values, exchange alone (no thread hop)", measure(kCalls, [&] {
              pedal->queue_input_report(report);
              auto result = pedal::with_connected_pedal(
                  connection, pedal::PrologueTexts::LiveValues, [&](pedal::HidDevice& device) {
                      pedal::PedalLink link{device, connection.sleeper()};
                      return pedal::read_live_values(link);
                  });
              if (!result.ok()) std::abort();
          }));
    std::printf("(a USB frame is 1000 us: the pedal, not the configurator, sets the polling limit)\n");

    const Json no_arguments = Json::object();
    // Any refusal means the empty argument object was rejected, which would make the timings below
    // meaningless.
    print("platform_info, argument check alone", measure(kCalls, [&] {
              if (registry.refusal("platform_info", no_arguments)) std::abort();
          }));
    print("platform_info, registry on this thread", measure(kCalls, [&] {
              if (!registry.call("platform_info", no_arguments, context).ok()) std::abort();
          }));
    // Built once, outside the loop, so that the next figure times only the wrapping in "ok" and
    // the dump.
    const Json answer = registry.call("platform_info", no_arguments, context).value();
    // The dumped sizes are summed and checked at the end, so the dump's result is used.
    std::size_t text_bytes = 0;
    print("platform_info, the answer's JSON text", measure(kCalls, [&] {
              text_bytes += Json{{"ok", answer}}.dump().size();
          }));
    print("platform_info, whole command path", measure(kCalls, [&] {
              if (!call("platform_info", no_arguments).ok()) std::abort();
          }));
    // A registry whose only command succeeds at once, served by its own host, isolates the cost of
    // the worker round trip from any command's work.
    core::Registry nothing_registry;
    nothing_registry.add("nothing", {},
                         [](const Json&, core::CommandContext&) { return core::CommandResult::success(); });
    core::CommandHost worker_host(nothing_registry);
    print("nothing, to a worker and back (no command)", measure(kCalls, [&] {
              std::promise<core::CommandResult> done;
              worker_host.call("nothing", Json::object(), outbound,
                               [&done](core::CommandResult result) { done.set_value(std::move(result)); });
              if (!done.get_future().get().ok()) std::abort();
          }));
    if (text_bytes == 0) std::abort();
    core::log::close();
    return 0;
}
