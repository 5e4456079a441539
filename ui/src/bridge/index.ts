// The interface's only link to the desktop host. Nothing outside this folder touches the transport.
//
// Wire protocol:
// - Every call is window.webkit.messageHandlers.vkt.postMessage(text), text being a JSON string; the
//   returned promise resolves to a JSON string reply, {"ok": result} or {"error": error}, where error is a
//   text or an object.
//     command:      {"cmd": "<name>", "args": {...}}
//     host service: {"host": "version"}
//                   {"host": "log", "level": 1..5, "message", "location", "file", "line", "keyValues": {}}
//                   {"host": "message", "title", "message", "kind": "error" | "warning" | "info"}
//                   {"host": "open_url", "url"}
//                   {"host": "close_guard", "on": true | false}   while on, closing the window pushes the event
//                                                                 "vkt://close-requested" instead of closing
//                   {"host": "close_window"}                      destroys the main window
// - A channel argument goes out as {"__channel__": N}, N unique within the page.
// - The host pushes by calling window.__vktBridge.receive(object) with an already parsed object:
//     {"channel": N, "seq": K, "message": M}   K counts from 0 per channel; handed on strictly in order
//     {"event": "<name>", "payload": P}        handed to every listener of the name
// - In a plain browser window.__vktShim.postMessage(text) stands in for the host when present; without
//   either, every call rejects with "The desktop host is not available".
import { deliverChannelMessage } from './channel';
import { deliverEvent } from './events';

export { Channel } from './channel';
export { invoke } from './commands';
export type {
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
  LiveValues,
  PlatformInfo,
  ReadingReference,
  ServerInfo,
  ServiceReply,
  ShareFailure,
  ShareKind,
  SimulatedFoot,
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
