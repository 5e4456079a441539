// The interface's own log lines, handed over by the host's log call, go into the core's log.
#pragma once

#include "core/command_result.h"
#include "core/json.h"

namespace vkt::core {

// `record` holds level (1 trace, 2 debug, 3 info, 4 warn, 5 error), message, location, file, line and
// keyValues. Answers an error text when the record is not of that form.
CommandResult write_interface_log(const Json& record);

}  // namespace vkt::core
