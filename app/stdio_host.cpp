#include "app/stdio_host.h"

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "app/request_line.h"
#include "app/request_lines.h"
#include "core/json.h"

namespace vkt::core {
namespace {

// Serialises whole lines onto the output: answers from many threads never interleave.
class LineWriter : public Outbound {
  public:
    explicit LineWriter(std::ostream& output) : output_(output) {}

    void write(const Json& line) {
        std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
        text += '\n';
        std::lock_guard lock(mutex_);
        output_ << text << std::flush;
    }
    void channel_message(std::int64_t channel, std::uint64_t, const Json& message) override {
        // Lines are written in the order they are sent, so the sequence number is not needed here.
        write(Json{{"channel", channel}, {"message", message}});
    }
    void event(const std::string& name, const Json& payload) override {
        write(Json{{"event", name}, {"payload", payload}});
    }

  private:
    std::ostream& output_;
    std::mutex mutex_;
};

// Requests taken in and not yet answered. Past either bound the face stops reading until answers go out, so
// that a client sending faster than the commands answer leaves its requests in the pipe, not in memory.
// The bounds are far above what a script keeps waiting (10,000 requests at once stay below them).
inline constexpr std::size_t kMostRequestsInFlight = 16 * 1024;
inline constexpr std::size_t kMostBytesInFlight = 32 * 1024 * 1024;

class InFlight {
  public:
    void enter(std::size_t bytes) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return requests_ < kMostRequestsInFlight && (bytes_ == 0 || bytes_ + bytes <= kMostBytesInFlight);
        });
        ++requests_;
        bytes_ += bytes;
    }
    void leave(std::size_t bytes) {
        {
            std::lock_guard lock(mutex_);
            --requests_;
            bytes_ -= bytes;
        }
        changed_.notify_all();
    }
    void wait_until_empty() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return requests_ == 0; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t requests_ = 0;
    std::size_t bytes_ = 0;
};

Json answer_line(const Json& id, const CommandResult& result) {
    Json line{{"id", id}};
    line[result.ok() ? "ok" : "error"] = result.value();
    return line;
}

}  // namespace

int run_stdio_host(App& app, std::istream& input, std::ostream& output) {
    auto writer = std::make_shared<LineWriter>(output);
    app.state().events.add_listener(writer);
    auto in_flight = std::make_shared<InFlight>();
    // Lines go out whole, each flushed under the writer's lock. A stream tied to the input (std::cin is tied
    // to std::cout) would also be flushed by every read, from this thread and without that lock, racing
    // the answers written meanwhile: lines would come out torn or twice.
    std::ostream* tied = input.tie(nullptr);
    RequestLines lines(input);
    std::string line;
    for (auto read = lines.next(line); read != RequestLines::Read::End; read = lines.next(line)) {
        if (read == RequestLines::Read::TooLong) {
            writer->write(
                Json{{"id", nullptr},
                     {"error", fmt::format("The line is longer than {} bytes", kLongestRequestLine)}});
            continue;
        }
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        auto request = parse_request(line);
        if (!request) {
            writer->write(Json{{"id", nullptr}, {"error", request.error()}});
            continue;
        }
        std::size_t bytes = line.size();
        in_flight->enter(bytes);
        Json id = request->id;
        app.commands().call(std::move(request->cmd), std::move(request->args), writer,
                            [writer, in_flight, id, bytes](const CommandResult& result) {
                                writer->write(answer_line(id, result));
                                in_flight->leave(bytes);
                            });
    }
    // The end of input ends the session only once every request taken in has been answered.
    in_flight->wait_until_empty();
    app.commands().wait_idle();
    input.tie(tied);
    return 0;
}

}  // namespace vkt::core
