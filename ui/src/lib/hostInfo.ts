import { appVersion as askAppVersion, invoke, type PlatformInfo, type ServerInfo } from '../bridge';
import { askOnce } from './askOnce';
import { errorText } from './errorText';

let platform: Promise<PlatformInfo> | null = null;

// Asked once per run. A host that cannot say is taken for Windows, the most common desktop.
export function platformInfo(): Promise<PlatformInfo> {
  platform ??= invoke('platform_info').catch((error: unknown): PlatformInfo => {
    console.warn('[Platform] Unknown, assuming Windows:', errorText(error));
    return { os: 'windows', steamos: false };
  });
  return platform;
}

let server: Promise<ServerInfo> | null = null;

// Kept once known; a failed call is not kept, so the next caller asks again.
export function serverInfo(): Promise<ServerInfo> {
  if (server) return server;
  const asking = invoke('server_info').then(
    (info) => info,
    (error: unknown): ServerInfo => {
      if (server === asking) server = null;
      return { url: null, kind: 'none', problem: errorText(error) };
    },
  );
  server = asking;
  return asking;
}

const version = askOnce(askAppVersion);

// The configurator's own version; a failure is not kept.
export function appVersion(): Promise<string> {
  return version.get();
}

// For tests: forget what this run learned.
export function forgetHostInfo(): void {
  platform = null;
  server = null;
  version.forget();
}
