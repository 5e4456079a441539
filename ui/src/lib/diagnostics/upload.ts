// The diagnostics upload: the parts the user kept ticked, shortened from their oldest lines to the size
// limit, and checked field by field before it is sent.
export const PARTS_LIMIT_BYTES = 2097152;
export const LIMIT_MB = 2;
export const MESSAGE_MAX = 2000;
export const EMAIL_MAX = 254;

export interface Versions {
  appVersion: string;
  buildKind: 'customer';
  os: string;
  osVersion: string;
  firmwareVersion: string | null;
}

export interface PedalPart {
  supportCode: string;
  settings: string;
}

// What was collected, already free of personal details.
export interface Collected {
  versions: Versions;
  pedal: PedalPart | null;
  frontendLog: string;
  systemLog: string;
}

export type PartName = 'pedal' | 'frontendLog' | 'systemLog';
export type Ticks = Record<PartName, boolean>;

export interface Parts {
  pedal?: PedalPart;
  frontendLog?: string;
  systemLog?: string;
}

export interface Upload {
  versions: Versions;
  parts: Parts;
  message?: string;
  email?: string;
}

export interface Built {
  upload: Upload;
  // The logs as they would be sent, after shortening.
  frontendLog: string;
  systemLog: string;
  shortened: boolean;
  problem: string | null;
}

// UTF-8 size without building the bytes (logs run to megabytes).
export function utf8Bytes(text: string): number {
  let bytes = 0;
  for (let index = 0; index < text.length; index++) {
    const code = text.charCodeAt(index);
    if (code < 0x80) bytes += 1;
    else if (code < 0x800) bytes += 2;
    else if (code >= 0xd800 && code <= 0xdbff && index + 1 < text.length) {
      bytes += 4;
      index += 1;
    } else bytes += 3;
  }
  return bytes;
}

// Drops whole lines from the start until at least `bytes` of the text's JSON are gone (or nothing is left).
export function dropOldestLines(text: string, bytes: number): string {
  let removed = 0;
  let at = 0;
  while (at < text.length && removed < bytes) {
    const newline = text.indexOf('\n', at);
    const next = newline < 0 ? text.length : newline + 1;
    removed += utf8Bytes(JSON.stringify(text.slice(at, next))) - 2;
    at = next;
  }
  return text.slice(at);
}

const partsSize = (parts: Parts, message: string) => utf8Bytes(JSON.stringify(parts)) + utf8Bytes(message);

const SUPPORT_CODE = /^[0-9A-F]{4}(-[0-9A-F]{4}){3}$/;
const APP_VERSION = /^\d+\.\d+\.\d+([-+].{1,40})?$/;
const OS_VERSION = /^\d+\.\d+$/;
const FIRMWARE_VERSION = /^\d+\.\d+\.\d+$/;
const EMAIL = /^[^\s@]+@[^\s@]+$/;

// The first field of the upload that breaks its rule, as "field: problem", or null.
function fieldProblem(upload: Upload): string | null {
  const { versions, parts } = upload;
  if (!APP_VERSION.test(versions.appVersion)) return `versions.appVersion: "${versions.appVersion}" isn't a version`;
  if (!['windows', 'macos', 'linux'].includes(versions.os)) return `versions.os: "${versions.os}" isn't windows, macos or linux`;
  if (!OS_VERSION.test(versions.osVersion)) return `versions.osVersion: "${versions.osVersion}" isn't major.minor`;
  if (versions.firmwareVersion !== null && !FIRMWARE_VERSION.test(versions.firmwareVersion)) {
    return `versions.firmwareVersion: "${versions.firmwareVersion}" isn't a version`;
  }
  if (parts.pedal && !SUPPORT_CODE.test(parts.pedal.supportCode)) return `parts.pedal.supportCode: "${parts.pedal.supportCode}" isn't a support code`;
  return null;
}

export function buildUpload(collected: Collected, ticks: Ticks, message: string, email: string): Built {
  const trimmedMessage = message.trim();
  const trimmedEmail = email.trim();
  let frontendLog = collected.frontendLog;
  let systemLog = collected.systemLog;
  const partsNow = (): Parts => ({
    ...(ticks.pedal && collected.pedal && { pedal: collected.pedal }),
    ...(ticks.frontendLog && { frontendLog }),
    ...(ticks.systemLog && { systemLog }),
  });
  let shortened = false;
  let parts = partsNow();
  for (let excess = partsSize(parts, trimmedMessage) - PARTS_LIMIT_BYTES; excess > 0; excess = partsSize(parts, trimmedMessage) - PARTS_LIMIT_BYTES) {
    if (ticks.systemLog && systemLog !== '') systemLog = dropOldestLines(systemLog, excess);
    else if (ticks.frontendLog && frontendLog !== '') frontendLog = dropOldestLines(frontendLog, excess);
    else break;
    shortened = true;
    parts = partsNow();
  }
  const upload: Upload = {
    versions: collected.versions,
    parts,
    ...(trimmedMessage !== '' && { message: trimmedMessage }),
    ...(trimmedEmail !== '' && { email: trimmedEmail }),
  };
  let problem: string | null = null;
  if (partsSize(parts, trimmedMessage) > PARTS_LIMIT_BYTES) problem = `The diagnostics are over ${LIMIT_MB} MB even after shortening the logs.`;
  else if (trimmedEmail !== '' && (trimmedEmail.length > EMAIL_MAX || !EMAIL.test(trimmedEmail))) {
    problem = "The email address isn't valid: one @ with text on both sides, no spaces.";
  } else if ([...trimmedMessage].length > MESSAGE_MAX) problem = `The message can have at most ${MESSAGE_MAX} characters.`;
  else {
    const field = fieldProblem(upload);
    if (field) problem = `The diagnostics can't be sent: ${field}`;
  }
  return { upload, frontendLog, systemLog, shortened, problem };
}

// "0" for nothing, else at least 1: a part's size as the list shows it.
export function kilobytes(bytes: number): number {
  return bytes === 0 ? 0 : Math.max(1, Math.round(bytes / 1024));
}
