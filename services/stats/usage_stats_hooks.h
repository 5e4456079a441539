// What other subsystems may ask of the usage statistics: the installation id (for uploads that carry it
// with the user's consent) and recording the outcome of an application update. Both are safe to call in a
// build without statistics, where they do nothing.
#pragma once

#include <optional>
#include <string>

namespace vkt::core {
struct AppState;
}

namespace vkt::services {

// The installation id, handed out only while the user consents to usage statistics.
std::optional<std::string> consented_install_id(core::AppState& app);

// Queues an "appUpdate" event; `result` is "installed", "downloadFailed", "signatureRefused" or "cancelled".
void record_app_update_result(core::AppState& app, const std::string& from_version,
                              const std::string& to_version, const std::string& result);

}  // namespace vkt::services
