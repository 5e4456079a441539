// `simulated_pedal_set_inputs`: a foot on the simulated pedal, for demonstrations and tests. Registered only
// while the program runs the simulated pedal (--simulated-pedal); it is no command of the interface's set and
// never exists with a real pedal.
#pragma once

#include <memory>

#include "core/expected.h"
#include "core/json.h"
#include "core/registry.h"
#include "pedal/simulated_pedal.h"

namespace vkt::pedal {

inline constexpr const char* kSimulatedInputsCommand = "simulated_pedal_set_inputs";

// Changes the foot as `args` says (`channels`: three entries, each null for "as it is", "sweep",
// {"raw": counts} or {"travel": share 0..1}; `noise`: ripple in counts, or null for as it is). The new foot,
// or why `args` don't describe one.
core::Expected<void> change_foot(simulated::Foot& foot, const Json& args);
Json foot_json(const simulated::Foot& foot);

void register_simulated_pedal_commands(core::Registry& registry,
                                       const std::shared_ptr<SimulatedPedal>& pedal);

}  // namespace vkt::pedal
