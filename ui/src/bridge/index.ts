// The interface's only link to the desktop host. Nothing outside this folder touches the transport.
//
// It speaks the wire protocol of docs/architecture.md ("Wire protocol"). In a plain browser
// window.__vktShim.postMessage(text) stands in for the host when present; without either, every call rejects
// with "The desktop host is not available".
import { deliverChannelMessage } from './channel';
import { deliverEvent } from './events';

export { Channel } from './channel';
export { invoke } from './commands';
export type {
  BackupSetting,
  BrakeLinearization,
  CalibrationConfig,
  CatalogueApp,
  CatalogueEntry,
  CommandArgs,
  CommandName,
  CommandResult,
  Commands,
  CurveSet,
  DeviceSummary,
  DownloadProgress,
  DriverInstallEvent,
  FirmwareCatalogue,
  FirmwareInfo,
  FlashEvent,
  FlashFailure,
  FlashRecord,
  ImageInfo,
  InputResponse,
  KeptProfiles,
  LiveValues,
  PlatformInfo,
  ProfilesComparison,
  ReadingReference,
  RestoredProfiles,
  ServerInfo,
  ServiceReply,
  ShareFailure,
  ShareKind,
  SimulatedFoot,
  SimulatedFootChange,
  SimulatedHold,
  StatsPedal,
  StatsStatus,
  UpdateOffer,
  UpdateStatus,
  UpdateView,
  UsbAccessInstall,
  UsbAccessStatus,
  UsbDriverStatus,
  VersionNotes,
  WithdrawnFirmware,
} from './commands';
export { listen } from './events';
export { appVersion, hostLog, messageBox, openUrl } from './host';
export type { LogLevel, MessageKind } from './host';
export { hasHost, HOST_UNAVAILABLE } from './transport';
export { closeWindow, CLOSE_REQUESTED_EVENT, onCloseRequested } from './window';

function receive(pushed: unknown): void {
  const record = (typeof pushed === 'object' && pushed !== null ? pushed : {}) as Record<string, unknown>;
  if (typeof record.channel === 'number' && typeof record.seq === 'number') {
    deliverChannelMessage(record.channel, record.seq, record.message);
  } else if (typeof record.event === 'string') {
    deliverEvent(record.event, record.payload);
  } else {
    console.warn('Ignored a message from the desktop host that is neither a channel message nor an event', pushed);
  }
}

window.__vktBridge = { receive };
