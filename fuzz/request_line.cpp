// The headless face's request lines and the registry's argument check over any line: a line is a request
// or is answered with why not, and a request's arguments are checked against the program's real command
// table (no handler runs) to a refusal or a pass. The command name comes from the line, or, so that every
// command's parameters get thrown values, from the table when the line names none that exists.
#include <memory>

#include "app/all_commands.h"
#include "app/request_line.h"
#include "fuzz/fuzz_support.h"
#include "pedal/simulated_pedal.h"

using namespace vkt;
using namespace vkt::core;

namespace {

struct Table {
    NoDesktop desktop;
    AppState state{std::make_shared<pedal::SimulatedBackend>(std::make_shared<pedal::SimulatedPedal>()),
                   desktop};
    Registry registry;
    std::vector<std::string> names;

    Table() {
        register_all_commands(registry, state);
        names = registry.names();
    }
};

Table& table() {
    static Table* made = new Table();  // never destroyed: its worker threads outlive the last input
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_log();
    FUZZ_CHECK(!table().names.empty());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto request = parse_request(fuzz::as_text(data, size));
    if (!request) {
        FUZZ_CHECK(!request.error().empty());
        return 0;
    }
    FUZZ_CHECK(request->id.is_number_integer() && request->args.is_object());
    const Registry& registry = table().registry;
    std::string name = request->cmd;
    if (!registry.contains(name)) {
        FUZZ_CHECK(registry.refusal(name, request->args).has_value());
        name = table().names[std::hash<std::string>{}(name) % table().names.size()];
    }
    if (auto refused = registry.refusal(name, request->args)) FUZZ_CHECK(!refused->empty());
    return 0;
}
