import type { BrakeLinearization, invoke as bridgeInvoke, LiveValues } from '../../bridge';
import { errorText } from '../errorText';
import { compatibility, firmwareInformation, hasFeature, type Compatibility, type Feature, type FirmwareInformation } from '../firmware';
import { normalizePedalId, PEDAL_PID, PEDAL_VID, SLOTS } from '../pedal';
import {
  curveArgs,
  isDirty,
  profileFromPedal,
  profileProblem,
  readBackMessage,
  readBackProblems,
  withChannelValue,
  type ChannelField,
  type Profile,
} from '../profile';

export type ConnectionStatus = 'disconnected' | 'connecting' | 'connected' | 'updating';
export type SaveStatus = 'idle' | 'saving' | 'saved' | 'error';

export interface BrakeValues {
  zero: number;
  // False while the zero is a default or this computer's value for a pedal that holds none.
  measured: boolean;
  linearization: BrakeLinearization | null;
}

export const DEFAULT_BRAKE_ZERO = 8793125;

export interface SessionState {
  status: ConnectionStatus;
  paused: boolean;
  firmware: FirmwareInformation | null;
  pedalId: string | null;
  appVersion: string | null;
  compatibility: Compatibility | null;
  activeSlot: number;
  loadedSlot: number;
  profile: Profile | null;
  saved: Profile | null;
  dirty: boolean;
  // Index 0 is slot 1.
  presetNames: string[];
  saveStatus: SaveStatus;
  lastError: string | null;
  applyProblem: string | null;
  presetProblem: string | null;
  brake: BrakeValues;
  loadingSlot: number | null;
  copyingSlot: number | null;
}

export interface LiveState extends LiveValues {
  // At least one reading arrived in this session.
  received: boolean;
}

export interface BrakeSetupContext {
  invoke: typeof bridgeInvoke;
  firmware: FirmwareInformation;
  pedalId: string | null;
}

export interface SessionDeps {
  invoke: typeof bridgeInvoke;
  appVersion: () => Promise<string>;
  // Brake zero and foot-force table at connect; without it the session keeps the defaults.
  setUpBrake?: (context: BrakeSetupContext) => Promise<BrakeValues>;
  isHidden?: () => boolean;
  hasFocus?: () => boolean;
  // Calls back at the next display frame; returns a cancel function.
  nextFrame?: (callback: () => void) => () => void;
  // Live-value rate while the window is not focused, in Hz (0 means every display frame).
  backgroundRate?: () => number;
  now?: () => number;
}

export const LIVE_VIEW_INTERVAL_MS = 16;
export const POLL_ERROR_LIMIT_MS = 2000;
export const HIDDEN_POLL_MS = 1000;
export const RETURN_TO_SETUP_MS = 60000;
export const RECONNECT_AFTER_LOSS_MS = 5000;
export const SEQUENCE_RETRY_MS = 1000;
export const LOOP_START_DELAY_MS = 1000;
export const PRESENCE_INTERVAL_MS = 1000;
export const READ_BACK_DELAY_MS = 30;

const ZERO_LIVE: LiveState = { raw: { ch1: 0, ch2: 0, ch3: 0 }, gamepad: { axis_1: 0, axis_2: 0, axis_3: 0 }, received: false };

const defaultNames = () => SLOTS.map((slot) => `Profile ${slot}`);

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function frameWithFallback(callback: () => void): () => void {
  // A frame never comes while the page is hidden; the timer keeps the loop (and its loss detection) going.
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    callback();
  };
  const frame = requestAnimationFrame(run);
  const timer = setTimeout(run, HIDDEN_POLL_MS);
  return () => {
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

// The pedal session of the dashboard: connects, keeps the pedal's live values coming, notices when it is
// gone, and holds the profile being edited with its saved copy. Overlapping work is ordered by two counters:
// the generation of the connect loop (stopping, pausing or losing the pedal starts a new one, and every
// timer and answer of an older one is ignored) and the ticket of loads, applies and copies (the newest wins).
export class PedalSession {
  #state: SessionState = {
    status: 'disconnected',
    paused: false,
    firmware: null,
    pedalId: null,
    appVersion: null,
    compatibility: null,
    activeSlot: 1,
    loadedSlot: 1,
    profile: null,
    saved: null,
    dirty: false,
    presetNames: defaultNames(),
    saveStatus: 'idle',
    lastError: null,
    applyProblem: null,
    presetProblem: null,
    brake: { zero: DEFAULT_BRAKE_ZERO, measured: false, linearization: null },
    loadingSlot: null,
    copyingSlot: null,
  };
  #live: LiveState = ZERO_LIVE;
  readonly #listeners = new Set<() => void>();
  readonly #liveListeners = new Set<() => void>();
  readonly #returnListeners = new Set<() => void>();

  #alive = false;
  #generation = 0;
  #timers = new Set<ReturnType<typeof setTimeout>>();
  #cancelFrame: (() => void) | null = null;
  #returnTimer: ReturnType<typeof setTimeout> | null = null;
  #tickets = 0;
  #sequenceFailing = false;
  #pollErrorSince: number | null = null;
  #lastLiveShown: number | null = null;
  #listingFailed = false;
  #hadPedal = false;
  #loadedPedalId: string | null = null;
  #synced = false;

  readonly #deps: Required<Omit<SessionDeps, 'setUpBrake'>> & Pick<SessionDeps, 'setUpBrake'>;

  constructor(deps: SessionDeps) {
    this.#deps = {
      isHidden: () => document.visibilityState === 'hidden',
      hasFocus: () => document.hasFocus(),
      nextFrame: frameWithFallback,
      backgroundRate: () => 10,
      now: () => Date.now(),
      ...deps,
    };
  }

  // ---- store ----

  getState = (): SessionState => this.#state;
  getLive = (): LiveState => this.#live;

  subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  };

  subscribeLive = (listener: () => void): (() => void) => {
    this.#liveListeners.add(listener);
    return () => this.#liveListeners.delete(listener);
  };

  #set(patch: Partial<SessionState>): void {
    const next = { ...this.#state, ...patch };
    next.dirty = isDirty(next.profile, next.saved);
    if (next.status !== 'connected' && next.saveStatus === 'saved') next.saveStatus = 'idle';
    this.#state = next;
    for (const listener of this.#listeners) listener();
  }

  // The 60-second return to Setup after the pedal went away.
  onReturnToSetup = (listener: () => void): (() => void) => {
    this.#returnListeners.add(listener);
    return () => this.#returnListeners.delete(listener);
  };

  #setLive(live: LiveState): void {
    this.#live = live;
    for (const listener of this.#liveListeners) listener();
  }

  hasFeature(feature: Feature): boolean {
    return hasFeature(this.#state.firmware, feature);
  }

  // ---- lifecycle ----

  start(): void {
    if (this.#alive) return;
    this.#alive = true;
    const generation = this.#newGeneration();
    void this.#attempt(generation);
  }

  stop(): void {
    this.#alive = false;
    this.#newGeneration();
    if (this.#returnTimer !== null) clearTimeout(this.#returnTimer);
    this.#returnTimer = null;
  }

  pause(): void {
    console.info('[Telemetry] Pausing: the firmware flasher has the pedal.');
    this.#newGeneration();
    this.#set({ paused: true, status: 'updating', firmware: null, compatibility: null });
    this.#setLive({ ...ZERO_LIVE, received: this.#live.received });
  }

  resume(): void {
    if (!this.#state.paused) return;
    console.info('[Telemetry] Resuming after the firmware flasher.');
    this.#set({ paused: false });
    if (!this.#alive) return;
    void this.#attempt(this.#newGeneration());
  }

  #newGeneration(): number {
    for (const timer of this.#timers) clearTimeout(timer);
    this.#timers.clear();
    this.#cancelFrame?.();
    this.#cancelFrame = null;
    return ++this.#generation;
  }

  #current(generation: number): boolean {
    return this.#alive && generation === this.#generation && !this.#state.paused;
  }

  #after(generation: number, ms: number, step: () => void): void {
    const timer = setTimeout(() => {
      this.#timers.delete(timer);
      if (this.#current(generation)) step();
    }, ms);
    this.#timers.add(timer);
  }

  // ---- connecting ----

  async #attempt(generation: number): Promise<void> {
    if (!this.#current(generation)) return;
    console.info('[Telemetry] Attempting to re-initialize hardware loop...');
    this.#set({ status: 'connecting' });
    try {
      await this.#deps.invoke('connect_device', { vid: PEDAL_VID, pid: PEDAL_PID });
    } catch {
      if (this.#current(generation)) this.#pedalLost();
      return;
    }
    if (!this.#current(generation)) return;

    let outcome: 'compatible' | 'incompatible' | 'stale';
    try {
      outcome = await this.#connectSequence(generation);
    } catch (error) {
      if (!this.#current(generation)) return;
      if (!this.#sequenceFailing) {
        console.warn("[Telemetry] The pedal didn't answer the connect sequence, trying again every second:", errorText(error));
      }
      this.#sequenceFailing = true;
      this.#after(generation, SEQUENCE_RETRY_MS, () => void this.#attempt(generation));
      return;
    }
    if (outcome === 'stale' || !this.#current(generation)) return;
    this.#sequenceFailing = false;

    console.info('[Telemetry] Telemetry loop initialized successfully.');
    this.#set({ status: 'connected' });
    if (this.#returnTimer !== null) clearTimeout(this.#returnTimer);
    this.#returnTimer = null;
    this.#pollErrorSince = null;
    this.#after(generation, LOOP_START_DELAY_MS, () =>
      outcome === 'compatible' ? this.#liveStep(generation) : this.#presenceStep(generation),
    );
    void this.#initialSync();
  }

  async #connectSequence(generation: number): Promise<'compatible' | 'incompatible' | 'stale'> {
    const { invoke } = this.#deps;
    const active = await invoke('read_active_calibration');
    const report = await invoke('read_firmware_info');
    let pedalId: string | null = null;
    try {
      pedalId = normalizePedalId(await invoke('read_device_uid'));
    } catch (error) {
      console.warn("[Telemetry] Failed to read the pedal's UID:", errorText(error));
    }
    const app = await this.#deps.appVersion();
    if (!this.#current(generation)) return 'stale';

    const firmware = firmwareInformation(report);
    const build = firmware.reported ? ` (${firmware.buildId})` : ' (no version report)';
    console.info(`[Telemetry] Pedal ${pedalId ?? '(no UID)'}: firmware ${firmware.version}${build}`);
    const verdict = compatibility(firmware, app);
    this.#set({ firmware, pedalId, appVersion: app, compatibility: verdict });

    if (verdict.verdict !== 'compatible') {
      const what = verdict.verdict === 'updateApp' ? 'app' : 'firmware';
      console.warn(`[Telemetry] This app and firmware ${firmware.version} don't work together: update the ${what}.`);
      this.#set({ profile: null, saved: null });
      return 'incompatible';
    }

    this.#set({ activeSlot: active });
    const { dirty, loadedSlot } = this.#state;
    if (!dirty || !this.#hadPedal) {
      if (await this.#load(active, false)) this.#set({ presetProblem: null });
    } else if (pedalId === null) {
      throw new Error("The pedal's UID didn't read: trying again before the unsaved changes are touched");
    } else if (pedalId === this.#loadedPedalId) {
      console.info(`[Telemetry] Keeping the unsaved changes to preset ${loadedSlot}.`);
      await this.#load(loadedSlot, true);
    } else if (await this.#load(active, false)) {
      this.#set({ presetProblem: null });
    }
    if (!this.#current(generation)) return 'stale';

    this.#hadPedal = true;
    this.#loadedPedalId = pedalId;
    const names: string[] = [];
    for (const slot of SLOTS) {
      try {
        names.push(await invoke('read_preset_name', { slotId: slot }));
      } catch {
        names.push(`Profile ${slot}`);
      }
    }
    if (!this.#current(generation)) return 'stale';
    this.#set({ presetNames: names });
    if (this.#deps.setUpBrake) {
      const brake = await this.#deps.setUpBrake({ invoke, firmware, pedalId });
      if (!this.#current(generation)) return 'stale';
      this.#set({ brake });
    }
    return 'compatible';
  }

  // Reads a slot into the saved copy (and the edited profile unless the edits are kept). False when a newer
  // load, apply or copy overtook it; then its result, or its failure, does not matter any more.
  async #load(slot: number, keepEdits: boolean): Promise<boolean> {
    const ticket = ++this.#tickets;
    console.info(`[Telemetry] Fetching hardware calibration data for preset ${slot}...`);
    let read: Profile;
    try {
      const config = await this.#deps.invoke('read_calibration', { slot });
      const curves = await this.#deps.invoke('read_curve', { slot });
      read = profileFromPedal(config, curves);
    } catch (error) {
      if (ticket !== this.#tickets) return false;
      throw error;
    }
    if (ticket !== this.#tickets) {
      console.info(`[Telemetry] Dropped preset ${slot}: a newer load started meanwhile.`);
      return false;
    }
    this.#set({ profile: keepEdits && this.#state.profile ? this.#state.profile : read, saved: read, loadedSlot: slot });
    console.info(`[Telemetry] Successfully mapped data for preset ${slot}.`);
    return true;
  }

  async #initialSync(): Promise<void> {
    const { status, compatibility: verdict, profile, activeSlot: slot } = this.#state;
    if (this.#synced || status !== 'connected' || verdict?.verdict !== 'compatible' || !profile) return;
    this.#synced = true;
    const { invoke } = this.#deps;
    try {
      if (!Number.isInteger(slot) || slot < 1 || slot > 10) throw new Error(`slot ${slot} is not a preset slot`);
      const curve = await invoke('read_active_curve');
      if (curve === slot) {
        console.info(`[Telemetry] Initial profile sync: the active curve slot is already ${slot}, nothing to write`);
        return;
      }
      console.info(`[Telemetry] Initial profile sync: the active curve slot is ${curve}, setting it to preset ${slot}`);
      await invoke('set_active_preset', { slotId: slot });
    } catch (error) {
      console.error('[Telemetry] Failed to perform initial profile sync:', errorText(error));
      return;
    }
    await pause(READ_BACK_DELAY_MS);
    try {
      const curve = await invoke('read_active_curve');
      if (curve !== slot) console.warn(`[Telemetry] The pedal didn't keep the initial sync: its active curve is ${curve}, not ${slot}.`);
    } catch (error) {
      console.error('[Telemetry] Failed to read back the active curve after the initial sync:', errorText(error));
    }
  }

  // ---- watching the pedal ----

  #liveStep(generation: number): void {
    if (!this.#current(generation)) return;
    // Hidden (minimised or behind other windows): one read a second, enough to notice a pedal that left.
    if (this.#deps.isHidden()) this.#after(generation, HIDDEN_POLL_MS, () => this.#poll(generation));
    else this.#poll(generation);
  }

  #poll(generation: number): void {
    this.#deps.invoke('read_live_values').then(
      (values) => {
        if (!this.#current(generation)) return;
        this.#pollErrorSince = null;
        const now = this.#deps.now();
        if (this.#lastLiveShown === null || now - this.#lastLiveShown >= LIVE_VIEW_INTERVAL_MS) {
          this.#lastLiveShown = now;
          this.#setLive({ raw: { ...values.raw }, gamepad: { ...values.gamepad }, received: true });
        }
        this.#scheduleLive(generation);
      },
      (error: unknown) => {
        if (!this.#current(generation)) return;
        const text = errorText(error);
        // The pedal had nothing new since the last read: not a fault of the link.
        if (!text.includes('No data received')) {
          const now = this.#deps.now();
          if (this.#pollErrorSince === null) {
            this.#pollErrorSince = now;
            console.warn('[Telemetry] Hardware poll error detected (USB Dropout/Panic):', text);
          }
          if (now - this.#pollErrorSince >= POLL_ERROR_LIMIT_MS) {
            this.#pedalLost();
            return;
          }
        }
        this.#scheduleLive(generation);
      },
    );
  }

  #scheduleLive(generation: number): void {
    // No frame comes while hidden, and no faster rate is of use: the step waits its one second by itself.
    if (this.#deps.isHidden()) {
      this.#liveStep(generation);
      return;
    }
    const rate = this.#deps.hasFocus() ? 0 : this.#deps.backgroundRate();
    if (rate > 0) {
      this.#after(generation, 1000 / rate, () => this.#liveStep(generation));
      return;
    }
    this.#cancelFrame = this.#deps.nextFrame(() => {
      this.#cancelFrame = null;
      if (this.#current(generation)) this.#liveStep(generation);
    });
  }

  #presenceStep(generation: number): void {
    if (!this.#current(generation)) return;
    this.#deps.invoke('scan_for_devices').then(
      (devices) => {
        if (!this.#current(generation)) return;
        this.#listingFailed = false;
        if (!devices.some((device) => device.vid === PEDAL_VID && device.pid === PEDAL_PID)) {
          this.#pedalLost();
          return;
        }
        this.#after(generation, PRESENCE_INTERVAL_MS, () => this.#presenceStep(generation));
      },
      (error: unknown) => {
        if (!this.#current(generation)) return;
        if (!this.#listingFailed) console.warn('[Telemetry] Listing the USB devices failed:', errorText(error));
        this.#listingFailed = true;
        this.#after(generation, PRESENCE_INTERVAL_MS, () => this.#presenceStep(generation));
      },
    );
  }

  #pedalLost(): void {
    if (this.#state.paused || !this.#alive) return;
    console.warn('[Telemetry] USB connection lost! Status changed to disconnected.');
    const generation = this.#newGeneration();
    this.#pollErrorSince = null;
    this.#set({ status: 'disconnected', firmware: null, compatibility: null });
    this.#setLive({ ...ZERO_LIVE, received: this.#live.received });
    if (this.#returnTimer === null) {
      this.#returnTimer = setTimeout(() => {
        this.#returnTimer = null;
        if (this.#alive) for (const listener of this.#returnListeners) listener();
      }, RETURN_TO_SETUP_MS);
    }
    this.#after(generation, RECONNECT_AFTER_LOSS_MS, () => void this.#attempt(generation));
  }

  // ---- editing ----

  setChannelValue(channel: 0 | 1 | 2, field: ChannelField, value: number): void {
    const { profile } = this.#state;
    if (!profile) return;
    this.#set({ profile: withChannelValue(profile, channel, field, value), saveStatus: 'idle' });
  }

  setCurve(index: 0 | 1 | 2, points: number[]): void {
    const { profile } = this.#state;
    if (!profile) return;
    const curves = [...profile.curves] as Profile['curves'];
    curves[index] = [...points];
    this.#set({ profile: { ...profile, curves } });
  }

  async apply(slot: number = this.#state.loadedSlot): Promise<boolean> {
    const { profile } = this.#state;
    if (!profile) return false;
    return this.#write(slot, profile, false);
  }

  // The wizard's save: the slot's own profile with the measured channels replaced, written at once.
  async saveCalibration(
    slot: number,
    values: { channel: 0 | 1 | 2; offset: number; scale: number }[],
  ): Promise<boolean> {
    this.#set({ lastError: null, applyProblem: null, presetProblem: null, saveStatus: 'saving' });
    let profile: Profile;
    try {
      const config = await this.#deps.invoke('read_calibration', { slot });
      const curves = await this.#deps.invoke('read_curve', { slot });
      profile = profileFromPedal(config, curves);
    } catch (error) {
      const text = errorText(error);
      console.error(`[Telemetry] Failed to read preset ${slot} before saving the calibration:`, text);
      this.#set({ lastError: text, saveStatus: 'error' });
      return false;
    }
    for (const { channel, offset, scale } of values) {
      profile = withChannelValue(withChannelValue(profile, channel, 'offset', offset), channel, 'scale', scale);
    }
    return this.#write(slot, profile, true);
  }

  async #write(slot: number, profile: Profile, adoptWritten: boolean): Promise<boolean> {
    this.#set({ lastError: null, applyProblem: null, presetProblem: null });
    const problem = profileProblem(profile);
    if (problem) {
      console.warn(`[Telemetry] Not applying: ${problem}`);
      this.#set({ lastError: problem, applyProblem: `${problem} Nothing was written to the pedal.`, saveStatus: 'error' });
      return false;
    }
    this.#set({ saveStatus: 'saving' });
    const ticket = ++this.#tickets;
    const { invoke } = this.#deps;
    console.info(`[Telemetry] Writing configuration and curves to hardware preset ${slot}`);
    try {
      await invoke('write_calibration', { slot, config: profile.config });
      await invoke('write_curve', { slot, ...curveArgs(profile) });
      await invoke('set_active_calibration', { slotId: slot });
      await invoke('set_active_preset', { slotId: slot });
      await pause(READ_BACK_DELAY_MS);
      const config = await invoke('read_calibration', { slot });
      const curves = await invoke('read_curve', { slot });
      const active = await invoke('read_active_calibration');
      const activeCurve = await invoke('read_active_curve');
      const read = profileFromPedal(config, curves);
      const current = ticket === this.#tickets;
      this.#set({
        activeSlot: active,
        ...(current ? { loadedSlot: slot, saved: read, ...(adoptWritten ? { profile } : {}) } : {}),
      });
      const problems = readBackProblems(profile, read, slot, active, activeCurve);
      if (problems.length > 0) {
        const message = readBackMessage(problems, slot, current);
        this.#set({ applyProblem: message });
        throw new Error(message);
      }
      console.info(`[Telemetry] Successfully applied configurations to preset ${slot}.`);
      this.#set({ saveStatus: 'saved' });
      return true;
    } catch (error) {
      const text = errorText(error);
      console.error('[Telemetry] Hardware apply failed:', text);
      this.#set({ lastError: text, saveStatus: 'error' });
      return false;
    }
  }

  async loadPreset(slot: number): Promise<boolean> {
    const loaded = this.#state.loadedSlot;
    this.#set({ presetProblem: null, loadingSlot: slot });
    try {
      const applied = await this.#load(slot, false);
      if (applied) this.#set({ saveStatus: 'idle' });
      return applied;
    } catch (error) {
      console.error(`[Telemetry] Failed to load preset ${slot}:`, errorText(error));
      this.#set({ presetProblem: `P${slot} couldn't be read from the pedal, so you are still editing P${loaded}. Try again.` });
      return false;
    } finally {
      if (this.#state.loadingSlot === slot) this.#set({ loadingSlot: null });
    }
  }

  async revert(): Promise<void> {
    const loaded = this.#state.loadedSlot;
    console.info(`[Telemetry] Reverting changes, fetching preset ${loaded} from hardware.`);
    try {
      if (await this.#load(loaded, false)) this.#set({ saveStatus: 'idle' });
    } catch (error) {
      console.error(`[Telemetry] Failed to read preset ${loaded} again:`, errorText(error));
      this.#set({ presetProblem: `P${loaded} couldn't be read from the pedal, so your changes are still here. Try Revert again.` });
    }
  }

  async copyFrom(slot: number): Promise<void> {
    console.info(`[Telemetry] Copying preset data from hardware preset ${slot}`);
    const ticket = ++this.#tickets;
    this.#set({ copyingSlot: slot });
    try {
      const config = await this.#deps.invoke('read_calibration', { slot });
      const curves = await this.#deps.invoke('read_curve', { slot });
      const { profile } = this.#state;
      if (ticket === this.#tickets && profile) {
        const read = profileFromPedal(config, curves);
        this.#set({ profile: { config: { ...read.config, report_id: profile.config.report_id }, curves: read.curves } });
      }
    } catch (error) {
      console.error(`[Telemetry] Failed to copy preset ${slot}:`, errorText(error));
      if (ticket === this.#tickets) {
        this.#set({ presetProblem: `P${slot} couldn't be read from the pedal, so nothing was copied. Try again.` });
      }
    } finally {
      if (this.#state.copyingSlot === slot) this.#set({ copyingSlot: null });
    }
  }

  // True when the pedal took the name (or took it but could not say so).
  async rename(slot: number, name: string): Promise<boolean> {
    console.info(`[Telemetry] Renaming hardware preset ${slot} to "${name}"`);
    this.#set({ presetProblem: null });
    try {
      await this.#deps.invoke('write_preset_name', { slotId: slot, name });
    } catch (error) {
      console.error(`[Telemetry] Failed to rename preset ${slot}:`, errorText(error));
      this.#set({ presetProblem: `The name couldn't be written to the pedal, so P${slot} keeps its name. Try again.` });
      return false;
    }
    let kept: string;
    try {
      kept = await this.#deps.invoke('read_preset_name', { slotId: slot });
    } catch (error) {
      console.error(`[Telemetry] Failed to read preset ${slot}'s name back:`, errorText(error));
      this.#setName(slot, name);
      this.#set({ presetProblem: `P${slot}'s name was written but couldn't be read back. Reconnect the pedal to see what it kept.` });
      return true;
    }
    this.#setName(slot, kept);
    if (kept !== name) {
      const problem = `The pedal kept "${kept}" as P${slot}'s name, not "${name}".`;
      console.warn(`[Telemetry] ${problem}`);
      this.#set({ presetProblem: problem });
      return false;
    }
    return true;
  }

  #setName(slot: number, name: string): void {
    const presetNames = [...this.#state.presetNames];
    presetNames[slot - 1] = name;
    this.#set({ presetNames });
  }

  setBrake(brake: BrakeValues): void {
    this.#set({ brake });
  }
}
