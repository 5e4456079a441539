// The share service's client: putting a setup on the maker's server as a short code, opening a code and
// deleting a share. Every failure is a share failure object (services/share_failure.h), so that the interface
// can tell a missing code from a rate limit from a broken connection. Codes and delete keys in any other
// than their exact forms are refused before a request is made.
#pragma once

#include <optional>
#include <string>

#include "core/command_result.h"
#include "core/json.h"

namespace vkt::services {

class ServerState;
class StatsState;

// The server's base address when sharing is possible: the build has a server, and its address is https and
// passes the address check (the loopback exception for plain http does not apply to shares).
std::optional<std::string> share_endpoint(ServerState& server);

struct ShareDraft {
    std::string kind;  // "mechanical-setup" or "profile"
    std::optional<std::string> pedal;
    std::string name;
    Json content;
};

// The server's JSON answer as it came (`code`, `deleteKey`, `expires`). The request carries the installation
// id only while the user consents to usage statistics (`stats`, null without them).
core::CommandResult share_create(ServerState& server, StatsState* stats, const ShareDraft& draft);
// The server's JSON answer as it came (`code`, `kind`, `name`, `content`, `sharedAt`, ...).
core::CommandResult share_open(ServerState& server, const std::string& code);
// Null, also when the share was already gone.
core::CommandResult share_delete(ServerState& server, const std::string& code, const std::string& delete_key);

}  // namespace vkt::services
