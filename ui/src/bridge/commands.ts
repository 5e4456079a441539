import type { Channel } from './channel';
import { request } from './transport';

export interface DeviceSummary {
  vid: number;
  pid: number;
  manufacturer: string;
  product: string;
  serial_number: string;
}

export interface LiveValues {
  raw: { ch1: number; ch2: number; ch3: number };
  gamepad: { axis_1: number; axis_2: number; axis_3: number };
}

// Keys exactly as the pedal record has them (snake_case for the calibration).
export interface CalibrationConfig {
  report_id: number;
  ch1_offset: number;
  ch2_offset: number;
  ch3_offset: number;
  ch1_scale: number;
  ch2_scale: number;
  ch3_scale: number;
}

// `accelerator` carries channel 1 (clutch) and `clutch` channel 3 (throttle), as the pedal stores them.
export interface CurveSet {
  report_id: number;
  accelerator: number[];
  brake: number[];
  clutch: number[];
}

export interface FirmwareInfo {
  layout: number;
  major: number;
  minor: number;
  patch: number;
  minAppMajor: number;
  minAppMinor: number;
  buildId: string;
  signingKey: 'dev' | 'vkt-1' | 'vkt-2' | 'unknown' | null;
}

export interface ReadingReference {
  offsets: [number, number, number];
  state: number;
}

export interface InputResponse {
  preset: number;
  filterOrder: number;
  filterFs: number;
  average: [number, number, number];
}

export interface BrakeLinearization {
  enabled: boolean;
  startCounts: number;
  stepCounts: number;
  tableId: number;
  footCenti: number[];
}

export interface PlatformInfo {
  os: 'windows' | 'linux' | 'macos';
  steamos: boolean;
}

export interface ServerInfo {
  url: string | null;
  // "embedded" is a server inside the configurator itself; this build only ever reports the other two.
  kind: 'embedded' | 'remote' | 'none';
  problem?: string | null;
}

export interface UsbAccessStatus {
  ruleState: 'current' | 'outdated' | 'none';
  rule: string;
  manualCommands: string;
  pedal: { mode: 'normal' | 'update'; hidraw: boolean | null; usb: boolean } | null;
}

export interface UsbAccessInstall {
  outcome: 'installed' | 'failed' | 'cancelled' | 'notAllowed' | 'noPkexec' | (string & {});
  detail: string;
}

// The copy of the profiles and brake settings kept before a firmware update; not kept when this app cannot
// read the pedal's firmware.
export type KeptProfiles =
  | { kept: true; file: string; pedalUid: string | null; firmware: string; createdAt: string }
  | { kept: false; reason: string };

// The pedal-wide settings by their names in the backup file.
export type BackupSetting = 'brakeZero' | 'brakeLinearization' | 'inputResponse' | 'activeProfile';

// What the pedal holds after the update that differs from the copy; `backup` null: no copy is kept.
export type ProfilesComparison =
  | { backup: null }
  | {
      file: string;
      firmware: string;
      createdAt: string;
      profiles: { slot: number; name: string }[];
      settings: BackupSetting[];
    };

export interface RestoredProfiles {
  profiles: number[];
  settings: BackupSetting[];
}

// The error object of a refused firmware step (usb_access_preflight fails with code "noAccess").
export interface FlashFailure {
  code: string;
  message: string;
  inUpdateMode?: boolean;
  log?: string[] | string;
}

export interface StatsStatus {
  available: boolean;
  consent: boolean | null;
}

export interface StatsPedal {
  firmwareVersion: string;
  buildId: string | null;
}

export interface FlashRecord {
  fromVersion: string;
  toVersion: string;
  imageSha256: string;
  result: string;
  step: string;
  durationSeconds: number;
  retried: boolean;
}

// The signed firmware list as `fetch_firmware_catalogue` answers it, after the rollout.
export interface CatalogueEntry {
  version: string;
  buildId: string | null;
  channel: string;
  released: string;
  url: string;
  size: number;
  sha256: string;
  minApp: string;
  security: boolean;
  notes: string;
  // The list always names one; older lists without it meant "dev".
  signingKey?: string | null;
}

export interface WithdrawnFirmware {
  version: string;
  buildId: string | null;
  sha256: string;
  date: string;
  reason: string;
}

export interface CatalogueApp {
  version: string;
  security: boolean;
  withdrawn: { date: string; reason: string } | null;
}

export interface FirmwareCatalogue {
  entries: CatalogueEntry[];
  withdrawn: WithdrawnFirmware[];
  apps: CatalogueApp[];
  outOfDate: boolean;
  betaReleases: boolean;
}

// What the image inspection found in a downloaded file.
export interface ImageInfo {
  version: string;
  buildNum: number;
  buildId: string | null;
  size: number;
  sha256: string;
  signingKey: 'dev' | 'vkt-1' | 'vkt-2' | null;
}

export interface DownloadProgress {
  received: number;
  total: number;
}

export type FlashEvent =
  | { kind: 'stage'; stage: 'detaching' | 'writing' | 'finishing' }
  | { kind: 'log'; line: string }
  | { kind: 'progress'; percent: number }
  | { kind: 'retry' };

export interface UsbDriverStatus {
  needed: boolean;
  runtime: boolean;
  updateMode: boolean;
}

export type DriverInstallEvent = { stage: 'approval' } | { stage: 'installing'; step: number; total: number };

// The error object of every share command.
export interface ShareFailure {
  kind: 'notFound' | 'rateLimited' | 'refused' | 'failed';
  message: string;
  retryAfter: number | null;
}

export type ShareKind = 'mechanical-setup' | 'profile';

// The share service's answers, passed on as the server sent them.
export interface ShareCreated {
  code: string;
  deleteKey: string;
  expires: string;
}

export interface SharedSetup {
  code: string;
  kind: ShareKind | (string & {});
  name: string;
  content: unknown;
  sharedAt: string;
  pedal?: string;
  modelVersion?: string;
}

// A notice as the server published it; the interface checks each one before showing it.
export type RawNotice = unknown;

export interface SupportSystemLog {
  text: string;
  shortened: boolean;
  home: string | null;
  user: string | null;
  os: 'linux';
  osVersion: string;
}

// The support service's answer: refusals come back here, not as errors.
export interface ServiceReply {
  status: number;
  body: string;
  retryAfter: number | null;
}

// The application update (the view is also the payload of the "app-update://state" event).
export interface VersionNotes {
  version: string;
  notes: string;
}

export interface UpdateOffer {
  version: string;
  channel: 'stable' | 'staged' | 'beta';
  notes: string;
  notesByVersion: VersionNotes[];
  firmware: string | null;
  security: boolean;
  file: string;
  installable: boolean;
}

export type UpdateStatus =
  | { state: 'idle' | 'checking' | 'upToDate' }
  | { state: 'checkFailed'; why: string }
  | { state: 'available' | 'ready'; offer: UpdateOffer }
  | { state: 'downloading'; offer: UpdateOffer; done: number; total: number | null }
  | { state: 'refused'; version: string }
  | { state: 'failed'; offer: UpdateOffer; why: string }
  | { state: 'manual'; offer: UpdateOffer; why: string; command: string | null };

export interface UpdateView {
  available: boolean;
  debug: boolean;
  kind: 'nsis' | 'appImage' | 'deb' | 'rpm' | null;
  autoDownload: boolean;
  skipped: string | null;
  status: UpdateStatus;
  afterUpdate: (VersionNotes & { notesByVersion: VersionNotes[]; installed: boolean }) | null;
}

type NoArgs = Record<string, never>;

// A channel of the simulated pedal: sweeping by itself, or held at a raw reading or a share of its travel.
export type SimulatedHold = 'sweep' | { raw: number } | { travel: number };
export interface SimulatedFoot {
  channels: SimulatedHold[];
  noise: number;
}
// One change per channel (null: as it is), channels 1 to 3.
export type SimulatedFootChange = [SimulatedHold | null, SimulatedHold | null, SimulatedHold | null];

// Commands that exist only while the program runs the simulated pedal (--simulated-pedal): demonstration
// and test aids, never answered with a real pedal.
export interface SimulatedPedalCommands {
  simulated_pedal_set_inputs: { args: { channels: SimulatedFootChange; noise?: number | null }; result: SimulatedFoot };
}

// Every command the core registers, with its arguments and result. The arguments are checked against the
// core's command schema (command-schema.json, from `vkt-configurator --print-command-schema`) by
// contract/checkContract.test.ts; a Channel among them goes on the wire as {"__channel__": N}.
export interface Commands extends SimulatedPedalCommands {
  scan_for_devices: { args: NoArgs; result: DeviceSummary[] };
  connect_device: { args: { vid: number; pid: number }; result: string };
  read_live_values: { args: NoArgs; result: LiveValues };
  read_device_uid: { args: NoArgs; result: string };
  read_firmware_info: { args: NoArgs; result: FirmwareInfo | null };
  read_reading_reference: { args: NoArgs; result: ReadingReference | null };
  read_calibration: { args: { slot: number }; result: CalibrationConfig };
  write_calibration: { args: { slot: number; config: CalibrationConfig }; result: string };
  read_active_calibration: { args: NoArgs; result: number };
  set_active_calibration: { args: { slotId: number }; result: string };
  read_curve: { args: { slot: number }; result: CurveSet };
  write_curve: {
    args: { slot: number; accelerator: number[]; brake: number[]; clutch: number[] };
    result: string;
  };
  read_active_curve: { args: NoArgs; result: number };
  set_active_preset: { args: { slotId: number }; result: string };
  read_preset_name: { args: { slotId: number }; result: string };
  write_preset_name: { args: { slotId: number; name: string }; result: string };
  read_input_response: { args: NoArgs; result: InputResponse };
  write_input_response: { args: { response: InputResponse }; result: string };
  read_brake_zero: { args: NoArgs; result: number };
  write_brake_zero: { args: { zeroRaw: number }; result: string };
  read_brake_linearization: { args: NoArgs; result: BrakeLinearization };
  write_brake_linearization: { args: { linearization: BrakeLinearization }; result: string };
  usb_access_status: { args: NoArgs; result: UsbAccessStatus };
  usb_access_preflight: { args: NoArgs; result: null };
  install_usb_access: { args: NoArgs; result: UsbAccessInstall };
  server_info: { args: NoArgs; result: ServerInfo };
  stats_status: { args: NoArgs; result: StatsStatus };
  stats_set_consent: { args: { on: boolean }; result: null };
  stats_set_pedal: { args: { pedal: StatsPedal | null }; result: null };
  stats_record_flash: { args: { record: FlashRecord }; result: null };
  save_file: {
    args: { suggestedName: string; filterName: string; extensions: string[]; contents: string };
    // null when the user cancelled the dialog.
    result: string | null;
  };
  open_system_log_folder: { args: NoArgs; result: null };
  platform_info: { args: NoArgs; result: PlatformInfo };
  shares_available: { args: NoArgs; result: boolean };
  share_create: {
    args: { kind: ShareKind; pedal: string | null; name: string; content: unknown };
    result: ShareCreated;
  };
  share_open: { args: { code: string }; result: SharedSetup };
  share_delete: { args: { code: string; deleteKey: string }; result: null };
  fetch_notices: { args: NoArgs; result: RawNotice[] };
  support_status: { args: NoArgs; result: { available: boolean } };
  support_system_log: { args: NoArgs; result: SupportSystemLog };
  support_send: { args: { body: string }; result: ServiceReply };
  support_delete: { args: { code: string; deleteKey: string }; result: ServiceReply };
  app_update_state: { args: NoArgs; result: UpdateView };
  app_update_check_now: { args: NoArgs; result: UpdateView };
  app_update_download: { args: NoArgs; result: null };
  app_update_cancel: { args: NoArgs; result: null };
  app_update_restart: { args: NoArgs; result: null };
  app_update_skip: { args: { version: string | null }; result: UpdateView };
  app_update_set_auto_download: { args: { on: boolean }; result: UpdateView };
  app_update_after_shown: { args: NoArgs; result: null };
  // Always fails: this build installs only firmware from the signed list, never a file the user picks.
  inspect_firmware_file: { args: { path: string }; result: never };
  fetch_firmware_catalogue: { args: NoArgs; result: FirmwareCatalogue };
  download_firmware: {
    args: { sha256: string; onProgress: Channel<DownloadProgress> };
    result: { path: string; image: ImageInfo };
  };
  // Fails with a FlashFailure.
  flash_firmware: { args: { path: string; allowOtherKey: boolean; onEvent: Channel<FlashEvent> }; result: null };
  wait_for_pedal: { args: { timeoutMs: number }; result: boolean };
  backup_profiles_for_update: { args: NoArgs; result: KeptProfiles };
  compare_profiles_with_backup: { args: NoArgs; result: ProfilesComparison };
  restore_profiles_from_backup: { args: { profiles: number[]; settings: boolean }; result: RestoredProfiles };
  check_usb_drivers: { args: NoArgs; result: UsbDriverStatus };
  install_usb_drivers: { args: { reinstall: boolean; onEvent: Channel<DriverInstallEvent> }; result: UsbDriverStatus };
  install_winusb_driver: { args: NoArgs; result: string };
  release_channels_status: { args: NoArgs; result: { available: boolean; beta: boolean } };
  set_beta_releases: { args: { on: boolean }; result: null };
  open_third_party_notices: { args: NoArgs; result: null };
}

export type CommandName = keyof Commands;
export type CommandArgs<K extends CommandName> = Commands[K]['args'];
export type CommandResult<K extends CommandName> = Commands[K]['result'];

// Commands without arguments can be called with the name alone.
type ArgsParam<K extends CommandName> =
  NoArgs extends CommandArgs<K> ? [args?: CommandArgs<K>] : [args: CommandArgs<K>];

export function invoke<K extends CommandName>(cmd: K, ...[args]: ArgsParam<K>): Promise<CommandResult<K>> {
  return request({ cmd, args: args ?? {} }) as Promise<CommandResult<K>>;
}
