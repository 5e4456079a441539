// The whole core on the simulated pedal, with calls answered synchronously as a face would see them.
#pragma once

#include <future>
#include <memory>
#include <string>

#include "app/app.h"
#include "core/outbound.h"
#include "pedal/simulated_pedal.h"
#include "services/desktop/desktop.h"

namespace vkt::testing {

class RecordingOutbound : public core::Outbound {
  public:
    void channel_message(std::int64_t, std::uint64_t, const Json&) override {}
    void event(const std::string&, const Json&) override {}
};

class AppFixture {
  public:
    explicit AppFixture(std::shared_ptr<pedal::HidBackend> backend = nullptr)
        : pedal_(std::make_shared<pedal::SimulatedPedal>()),
          app_(core::Options{}, desktop_,
               backend ? std::move(backend) : std::make_shared<pedal::SimulatedBackend>(pedal_)) {}

    // Calls through the command host, as the faces do, and waits for the answer.
    core::CommandResult call(const std::string& name, Json args = Json::object()) {
        return call_async(name, std::move(args)).get();
    }
    std::future<core::CommandResult> call_async(const std::string& name, Json args = Json::object()) {
        auto answer = std::make_shared<std::promise<core::CommandResult>>();
        auto future = answer->get_future();
        app_.commands().call(name, std::move(args), std::make_shared<RecordingOutbound>(),
                             [answer](core::CommandResult result) { answer->set_value(std::move(result)); });
        return future;
    }

    pedal::SimulatedPedal& pedal() { return *pedal_; }
    core::App& app() { return app_; }
    pedal::ConnectionState& connection() { return app_.state().connection; }

  private:
    core::NoDesktop desktop_;
    std::shared_ptr<pedal::SimulatedPedal> pedal_;
    core::App app_;
};

}  // namespace vkt::testing
