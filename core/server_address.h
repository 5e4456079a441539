// Where the maker's server is: the address built into the program, or VKT_SERVER_URL for development,
// tests and the local demo server.
#pragma once

#include <optional>
#include <string>

namespace vkt::core {

struct ServerAddress {
    std::string base_url;  // trimmed, without trailing "/"; empty when this build has no server
    bool from_environment = false;
};

ServerAddress server_address();
// The start-up log line that names the server and says where the address came from.
void log_server_address();

}  // namespace vkt::core
