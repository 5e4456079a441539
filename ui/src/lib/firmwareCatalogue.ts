// The signed firmware list, fetched by the back end; the interface only needs to know whether this build
// has a server to fetch it from.
import { invoke, type FirmwareCatalogue } from '../bridge';
import { serverInfo } from './hostInfo';

// Sent when the beta choice changed: the firmware list is read again.
export const RELEASE_CHANNELS_CHANGED = 'vkt-release-channels-changed';

export async function loadFirmwareCatalogue(): Promise<FirmwareCatalogue> {
  const server = await serverInfo();
  if (!server.url) throw server.problem || 'This build has no VKT server.';
  return invoke('fetch_firmware_catalogue');
}
