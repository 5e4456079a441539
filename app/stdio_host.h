// The headless face: JSON lines on standard input and output. One request a line; answers, channel
// messages and events one a line, each written whole. Requests run concurrently and may answer out of
// order; at the end of input the face waits for running commands, then returns.
#pragma once

#include <istream>
#include <ostream>

#include "app/app.h"

namespace vkt::core {

int run_stdio_host(App& app, std::istream& input, std::ostream& output);

}  // namespace vkt::core
