// The commands of the firmware list, the release channels and the firmware download:
// `fetch_firmware_catalogue`, `release_channels_status`, `set_beta_releases` and `download_firmware`.
#pragma once

#include "core/registry.h"
#include "firmware/firmware_state.h"
#include "firmware/rollout/release_channels.h"
#include "services/net/server.h"

namespace vkt::firmware {

void register_firmware_catalogue_commands(core::Registry& registry, services::ServerState& server,
                                          ChannelsState& channels, FirmwareState& firmware);

}  // namespace vkt::firmware
