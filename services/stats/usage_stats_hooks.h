// What other subsystems may ask of the usage statistics: the installation id (for uploads that carry it
// with the user's consent) and recording the outcome of an application update. Both take the statistics as
// they are at the time of the call, and are safe to call without them (null: a build or run without a server
// address, or before the setup step made them), where they do nothing.
#pragma once

#include <optional>
#include <string>

namespace vkt::services {

class StatsState;

// The installation id, handed out only while the user consents to usage statistics.
std::optional<std::string> consented_install_id(StatsState* stats);

// Queues an "appUpdate" event; `result` is "installed", "downloadFailed", "signatureRefused" or "cancelled".
void record_app_update_result(StatsState* stats, const std::string& from_version,
                              const std::string& to_version, const std::string& result);

}  // namespace vkt::services
