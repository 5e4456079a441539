// One firmware update from the list, step by step: access to the pedal (or its drivers), the download, a copy
// of the profiles and brake settings, the switch to update mode and the write, the pedal's restart, the check
// of the version it reports, and the comparison of the profiles with the copy, whose changes are offered for
// restoring and never written back unasked. The dialog shows its state; the statistics get a record of how it
// ended.
import {
  Channel,
  type CatalogueEntry,
  type DownloadProgress,
  type DriverInstallEvent,
  type FlashEvent,
  type FlashFailure,
  type FlashRecord,
  type ImageInfo,
  type KeptProfiles,
} from '../../bridge';
import { errorText } from '../errorText';
import type { FirmwareInformation } from '../firmware';
import { firmwareText, signingKeyLabel } from '../firmwareChoices';
import type { Invoke } from '../session/types';
import { Store } from '../session/store';
import { checkFromComparison, restoredText, type ProfilesCheck, type RestoreState } from './profiles';
import { statisticsResult, statisticsStep, updateSteps, type Os, type StepId } from './steps';
import { reinstallEntry, verificationProblem } from './verify';

export const LOG_LINES_KEPT = 300;
export const WAIT_FOR_PEDAL_MS = 120000;
export const RECONNECT_MS = 30000;
export const PREFLIGHT_TRIES = 5;
export const PREFLIGHT_INTERVAL_MS = 1000;

export interface RunTarget {
  version: string;
  buildId: string | null;
  sha256: string;
}

export type RunResult =
  | { kind: 'success'; firmware: FirmwareInformation; profiles: ProfilesCheck }
  | { kind: 'failure'; message: string; failure: FlashFailure | null };

export interface RunState {
  // Counts runs, so that views can start each one afresh.
  number: number;
  target: RunTarget | null;
  os: Os;
  step: StepId | null;
  stepStartedAt: number;
  downloadPercent: number;
  writePercent: number;
  note: string | null;
  result: RunResult | null;
  log: string[];
  retried: boolean;
  // The USB access dialog is open and the run waits for it.
  askingAccess: boolean;
  // Restoring what the new firmware reset, once the result offers it.
  restore: RestoreState | null;
}

// The pedal session as the run needs it (lib/session/flashHold).
export interface PedalHold {
  installed(): FirmwareInformation | null;
  paused(): boolean;
  take(): void;
  release(): void;
  giveBack(): void;
  waitUntilConnected(timeoutMs: number): Promise<FirmwareInformation | null>;
}

export interface RunDeps {
  invoke: Invoke;
  os: () => Promise<Os>;
  hold: PedalHold;
  recordFlash: (record: FlashRecord) => void;
  now?: () => number;
  sleep?: (ms: number) => Promise<void>;
}

class RunFailure {
  constructor(
    readonly message: string,
    readonly failure: FlashFailure | null = null,
  ) {}
}

function isFlashFailure(error: unknown): error is FlashFailure {
  return typeof error === 'object' && error !== null && typeof (error as FlashFailure).code === 'string' && typeof (error as FlashFailure).message === 'string';
}

const asRunFailure = (error: unknown): RunFailure =>
  error instanceof RunFailure ? error : isFlashFailure(error) ? new RunFailure(error.message, error) : new RunFailure(errorText(error));

const installedText = (firmware: FirmwareInformation | null) => (firmware ? firmwareText(firmware) : 'unknown');
// "1.4.0 (b7e01d40)": the firmware in sentences.
export const runsText = (firmware: FirmwareInformation) => `${firmware.version}${firmware.buildId ? ` (${firmware.buildId})` : ''}`;

export class FirmwareUpdateRun {
  readonly store = new Store<RunState>({
    number: 0,
    target: null,
    os: 'linux',
    step: null,
    stepStartedAt: 0,
    downloadPercent: 0,
    writePercent: 0,
    note: null,
    result: null,
    log: [],
    retried: false,
    askingAccess: false,
    restore: null,
  });
  #running = false;
  // The copy kept before the first run that reached the pedal: a re-install or a retry after it must not
  // replace it with what that run may have reset.
  #kept: KeptProfiles | null = null;
  // The whole list the target came from, where the automatic re-install looks for the pedal's own key.
  #entries: CatalogueEntry[] = [];
  #accessClosed: ((setUp: boolean) => void) | null = null;
  readonly #now: () => number;
  readonly #sleep: (ms: number) => Promise<void>;

  constructor(private readonly deps: RunDeps) {
    this.#now = deps.now ?? (() => Date.now());
    this.#sleep = deps.sleep ?? ((ms) => new Promise((resolve) => setTimeout(resolve, ms)));
  }

  getState = () => this.store.get();
  subscribe = (listener: () => void) => this.store.subscribe(listener);

  get running(): boolean {
    return this.#running;
  }

  // Runs the update of `target`, an entry of `entries`; resolves when it has its result. A second start
  // while one runs is ignored.
  async start(target: RunTarget, entries: CatalogueEntry[]): Promise<void> {
    if (this.#running) return;
    this.#running = true;
    this.#entries = entries;
    try {
      await this.#run(target, false);
    } finally {
      this.#running = false;
    }
  }

  // The USB access dialog was closed; `setUp` tells whether access is set up now.
  accessDialogClosed(setUp: boolean): void {
    this.#accessClosed?.(setUp);
    this.#accessClosed = null;
  }

  // The run dialog closes: a session the update left paused (the pedal may still be in update mode) looks for
  // the pedal again.
  close(): void {
    if (!this.#running && this.deps.hold.paused()) this.deps.hold.giveBack();
  }

  async #run(target: RunTarget, automatic: boolean): Promise<void> {
    const os = await this.deps.os();
    const installed = this.deps.hold.installed();
    const steps = updateSteps(os);
    const previous = this.store.get();
    this.store.replace({
      ...previous,
      number: previous.number + 1,
      target,
      os,
      step: steps[0]!.id,
      stepStartedAt: this.#now(),
      downloadPercent: 0,
      writePercent: 0,
      note: null,
      result: null,
      log: automatic ? previous.log : [],
      retried: false,
      askingAccess: false,
      restore: null,
    });
    console.info(`[Flasher] Installing firmware ${target.version} (catalogue) on a pedal with ${installedText(installed)}`);
    const startedAt = this.#now();

    let outcome: RunResult;
    try {
      if (os === 'linux') await this.#checkAccess();
      else if (os === 'windows') await this.#checkDrivers();

      this.#enter('download');
      const image = await this.#download(target);

      this.#enter('backup');
      const kept = await this.#keepProfiles();

      this.#enter('detach');
      this.deps.hold.take();
      await this.#flash(image.path);

      this.#enter('restart');
      this.store.set({ writePercent: 100, note: null });
      const back = await this.deps.invoke('wait_for_pedal', { timeoutMs: WAIT_FOR_PEDAL_MS });
      if (!back) {
        throw new RunFailure(
          "The pedal didn't come back within 2 minutes. Unplug it and plug it back in. If the update didn't finish, the pedal starts the firmware it had.",
        );
      }

      this.#enter('verify');
      this.deps.hold.giveBack();
      const firmware = await this.deps.hold.waitUntilConnected(RECONNECT_MS);
      if (!firmware) {
        throw new RunFailure(
          "The pedal is back but didn't answer. Unplug it and plug it back in, then check the firmware version on this page.",
        );
      }
      const verifyTarget = { version: target.version, buildId: target.buildId, imageKey: image.image.signingKey };
      const problem = verificationProblem(verifyTarget, firmware);
      if (problem) {
        const other = automatic ? null : reinstallEntry(this.#entries, verifyTarget, firmware);
        if (!other) throw new RunFailure(`${problem} The update didn't stick: the pedal went back to the firmware it had.`);
        console.info(`[Flasher] The pedal has ${firmware.signingKey}: installing ${other.version} signed with it.`);
        this.#log(
          `${problem} The pedal has ${signingKeyLabel(firmware.signingKey)}: installing firmware ${other.version} signed with it.`,
        );
        this.deps.hold.release();
        return await this.#run({ version: other.version, buildId: other.buildId, sha256: other.sha256 }, true);
      }
      console.info(`[Flasher] The pedal runs ${runsText(firmware)}.`);
      this.#enter('profiles');
      const profiles = await this.#compareProfiles(kept);
      outcome = { kind: 'success', firmware, profiles };
      this.#kept = null;
    } catch (error) {
      const failure = asRunFailure(error);
      console.error('[Flasher] Update failed:', failure.message);
      outcome = { kind: 'failure', message: failure.message, failure: failure.failure };
    }

    this.deps.hold.release();
    const state = this.store.get();
    const offered = outcome.kind === 'success' && outcome.profiles.kind === 'changed';
    this.store.set({ result: outcome, note: null, askingAccess: false, restore: offered ? { kind: 'offered' } : null });
    const step = statisticsStep(state.step ?? 'drivers');
    if (step === null) return;
    this.deps.recordFlash({
      fromVersion: installed?.version ?? '0.0.0',
      toVersion: target.version,
      imageSha256: target.sha256.toLowerCase(),
      result: outcome.kind === 'success' ? 'ok' : statisticsResult(outcome.failure?.code),
      step,
      durationSeconds: Math.max(0, Math.floor((this.#now() - startedAt) / 1000)),
      retried: state.retried,
    });
  }

  // Puts back what the new firmware reset, from the copy kept before the update, and reads it back; the
  // session lets go of the pedal meanwhile and reads everything afresh afterwards.
  async restoreProfiles(): Promise<void> {
    const { result, restore } = this.store.get();
    if (this.#running || result?.kind !== 'success' || result.profiles.kind !== 'changed') return;
    if (restore?.kind === 'restoring' || restore?.kind === 'restored') return;
    const { profiles, settings } = result.profiles;
    this.#running = true;
    this.store.set({ restore: { kind: 'restoring' } });
    this.deps.hold.take();
    try {
      const restored = await this.deps.invoke('restore_profiles_from_backup', {
        profiles: profiles.map(({ slot }) => slot),
        settings: settings.length > 0,
      });
      this.#log(restoredText(restored.profiles, restored.settings));
      console.info(`[Flasher] Restored profiles ${restored.profiles.join(', ')} from the copy.`);
      this.store.set({ restore: { kind: 'restored', ...restored } });
    } catch (error) {
      const message = errorText(error);
      console.error('[Flasher] Restoring the profiles failed:', message);
      this.#log(`Restoring the profiles failed: ${message}`);
      this.store.set({ restore: { kind: 'failed', message } });
    } finally {
      this.deps.hold.release();
      this.deps.hold.giveBack();
      this.#running = false;
    }
  }

  // A copy of the profiles and brake settings before the pedal is touched. Nothing is installed when they
  // don't read; a firmware this app can't read them from is updated without one.
  async #keepProfiles(): Promise<KeptProfiles> {
    if (this.#kept) {
      this.#log('The copy of the profiles kept before the first try stays.');
      return this.#kept;
    }
    let kept: KeptProfiles;
    try {
      kept = await this.deps.invoke('backup_profiles_for_update');
    } catch (error) {
      throw new RunFailure(`The profiles couldn't be read before the update, so nothing was installed: ${errorText(error)} Try again.`);
    }
    if (kept.kept) this.#log(`Kept a copy of the profiles and brake settings (firmware ${kept.firmware}).`);
    else this.#log(`${kept.reason} No copy of the profiles is kept.`);
    this.#kept = kept;
    return kept;
  }

  async #compareProfiles(kept: KeptProfiles): Promise<ProfilesCheck> {
    if (!kept.kept) return { kind: 'notKept', reason: kept.reason };
    try {
      const check = checkFromComparison(await this.deps.invoke('compare_profiles_with_backup'));
      if (check.kind === 'same') this.#log('The profiles and brake settings are as they were before the update.');
      if (check.kind === 'changed') {
        console.warn(`[Flasher] The new firmware changed profiles ${check.profiles.map(({ slot }) => slot).join(', ') || '(none)'}; settings ${check.settings.join(', ') || '(none)'}.`);
      }
      return check;
    } catch (error) {
      const message = errorText(error);
      this.#log(`The profiles couldn't be compared with the copy: ${message}`);
      return { kind: 'uncompared', message };
    }
  }

  #enter(step: StepId): void {
    this.store.set({ step, stepStartedAt: this.#now() });
  }

  #log(line: string): void {
    const log = [...this.store.get().log, line];
    this.store.set({ log: log.length > LOG_LINES_KEPT ? log.slice(-LOG_LINES_KEPT) : log });
  }

  // Linux: the user must be allowed to open the pedal's USB device; the access dialog sets that up.
  async #checkAccess(): Promise<void> {
    const { invoke } = this.deps;
    try {
      await invoke('usb_access_preflight');
      return;
    } catch (error) {
      if (!isFlashFailure(error) || error.code !== 'noAccess') throw asRunFailure(error);
    }
    this.#log("Linux doesn't let this user open the pedal over USB yet: asking to set up access.");
    this.store.set({ note: 'Allow access to the pedal to continue.', askingAccess: true });
    const setUp = await new Promise<boolean>((resolve) => (this.#accessClosed = resolve));
    this.store.set({ note: null, askingAccess: false });
    if (setUp) this.#log('Access to the pedal is set up.');

    for (let attempt = 1; ; attempt++) {
      try {
        await invoke('usb_access_preflight');
        return;
      } catch (error) {
        const noAccess = isFlashFailure(error) && error.code === 'noAccess';
        if (!setUp || !noAccess || attempt >= PREFLIGHT_TRIES) throw asRunFailure(error);
      }
      await this.#sleep(PREFLIGHT_INTERVAL_MS);
    }
  }

  // Windows: the flashing program needs the USB drivers of both of the pedal's identities.
  async #checkDrivers(): Promise<void> {
    const status = await this.deps.invoke('check_usb_drivers');
    if (!status.needed || (status.runtime && status.updateMode)) return;
    const channel = new Channel<DriverInstallEvent>((event) => this.store.set({ note: driverNote(event) }));
    try {
      await this.deps.invoke('install_usb_drivers', { reinstall: false, onEvent: channel });
    } finally {
      channel.close();
    }
    this.store.set({ note: null });
    this.#log('USB drivers installed.');
  }

  async #download(target: RunTarget): Promise<{ path: string; image: ImageInfo }> {
    this.store.set({ downloadPercent: 0 });
    const channel = new Channel<DownloadProgress>(({ received, total }) =>
      this.store.set({ downloadPercent: Math.round((100 * received) / Math.max(total, 1)) }),
    );
    try {
      const downloaded = await this.deps.invoke('download_firmware', { sha256: target.sha256, onProgress: channel });
      const { version, size, sha256 } = downloaded.image;
      this.#log(`Downloaded firmware ${version}, ${size} bytes, sha256 ${sha256.slice(0, 12)}… checked.`);
      return downloaded;
    } finally {
      channel.close();
    }
  }

  async #flash(path: string): Promise<void> {
    const channel = new Channel<FlashEvent>((event) => this.#flashEvent(event));
    try {
      await this.deps.invoke('flash_firmware', { path, allowOtherKey: false, onEvent: channel });
    } finally {
      channel.close();
    }
  }

  #flashEvent(event: FlashEvent): void {
    switch (event.kind) {
      case 'log':
        this.#log(event.line);
        break;
      case 'retry':
        this.#enter('write');
        this.store.set({ writePercent: 0, note: 'Writing broke off. Trying once more…', retried: true });
        break;
      case 'progress':
        if (this.store.get().step !== 'write') this.#enter('write');
        this.store.set({ writePercent: event.percent });
        break;
      case 'stage':
        if (event.stage === 'writing') {
          this.#enter('write');
          this.store.set({ writePercent: 0 });
        } else if (event.stage === 'detaching') {
          this.#enter('detach');
        }
        break;
    }
  }
}

export function driverNote(event: DriverInstallEvent): string {
  if (event.stage === 'approval') {
    return "Windows asks for administrator approval to install the USB drivers: choose Yes. Check the taskbar if you don't see the prompt.";
  }
  return `Installing the USB drivers (${event.step} of ${event.total}). This can take a few minutes.`;
}
