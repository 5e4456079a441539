// The command contract between the core and the interface: every command the program can register, with
// its argument types, as the registry describes them (`vkt-configurator --print-command-schema`).
#pragma once

#include "core/json.h"

namespace vkt::core {

// The schema of a program that runs the simulated pedal, so that the commands only that mode registers are
// listed too, marked with the option that brings them ("onlyWith").
Json command_schema();

}  // namespace vkt::core
