import { errorText } from '../errorText';
import {
  curveArgs,
  profileFromPedal,
  profileProblem,
  readBackMessage,
  readBackProblems,
  withChannelValue,
  type ChannelField,
  type Profile,
} from '../profile';
import { connectLoad } from './rules';
import type { Store } from './store';
import { pause, READ_BACK_DELAY_MS, type Invoke, type SessionState } from './types';

export type ChannelIndex = 0 | 1 | 2;

export interface CalibrationValues {
  channel: ChannelIndex;
  offset: number;
  scale: number;
}

// The profile being edited and its saved copy (the last profile read from or written to the loaded slot):
// loading a slot, changing values, applying with read-back, reverting and copying. Loads, applies and copies
// take tickets from one counter; the newest wins and older results are dropped.
export class ProfileEditor {
  #tickets = 0;
  #hadPedal = false;
  #loadedPedalId: string | null = null;
  #synced = false;

  constructor(
    private readonly store: Store<SessionState>,
    private readonly invoke: Invoke,
  ) {}

  // ---- at connect ----

  // Loads the active slot, or keeps the unapplied edits when the same pedal came back.
  async loadOnConnect(active: number, pedalId: string | null): Promise<void> {
    const { dirty, loadedSlot } = this.store.get();
    const plan = connectLoad(dirty, this.#hadPedal, pedalId, this.#loadedPedalId);
    if (plan === 'waitForUid') {
      throw new Error("The pedal's UID didn't read: trying again before the unsaved changes are touched");
    }
    if (plan === 'keepEdits') {
      console.info(`[Telemetry] Keeping the unsaved changes to preset ${loadedSlot}.`);
      await this.#load(loadedSlot, true);
    } else if (await this.#load(active, false)) {
      this.store.set({ presetProblem: null });
    }
  }

  pedalLoaded(pedalId: string | null): void {
    this.#hadPedal = true;
    this.#loadedPedalId = pedalId;
  }

  // Once per session: the pedal's active curve follows its active calibration slot.
  async syncActiveCurveOnce(): Promise<void> {
    const { status, compatibility, profile, activeSlot: slot } = this.store.get();
    if (this.#synced || status !== 'connected' || compatibility?.verdict !== 'compatible' || !profile) return;
    this.#synced = true;
    try {
      if (!Number.isInteger(slot) || slot < 1 || slot > 10) throw new Error(`slot ${slot} is not a preset slot`);
      const curve = await this.invoke('read_active_curve');
      if (curve === slot) {
        console.info(`[Telemetry] Initial profile sync: the active curve slot is already ${slot}, nothing to write`);
        return;
      }
      console.info(`[Telemetry] Initial profile sync: the active curve slot is ${curve}, setting it to preset ${slot}`);
      await this.invoke('set_active_preset', { slotId: slot });
    } catch (error) {
      console.error('[Telemetry] Failed to perform initial profile sync:', errorText(error));
      return;
    }
    await pause(READ_BACK_DELAY_MS);
    try {
      const curve = await this.invoke('read_active_curve');
      if (curve !== slot) console.warn(`[Telemetry] The pedal didn't keep the initial sync: its active curve is ${curve}, not ${slot}.`);
    } catch (error) {
      console.error('[Telemetry] Failed to read back the active curve after the initial sync:', errorText(error));
    }
  }

  // ---- reading slots ----

  async #read(slot: number): Promise<Profile> {
    const config = await this.invoke('read_calibration', { slot });
    const curves = await this.invoke('read_curve', { slot });
    return profileFromPedal(config, curves);
  }

  // Reads a slot into the saved copy (and the edited profile unless the edits are kept). False when a newer
  // load, apply or copy overtook it; then its result, or its failure, does not matter any more.
  async #load(slot: number, keepEdits: boolean): Promise<boolean> {
    const ticket = ++this.#tickets;
    console.info(`[Telemetry] Fetching hardware calibration data for preset ${slot}...`);
    let read: Profile;
    try {
      read = await this.#read(slot);
    } catch (error) {
      if (ticket !== this.#tickets) return false;
      throw error;
    }
    if (ticket !== this.#tickets) {
      console.info(`[Telemetry] Dropped preset ${slot}: a newer load started meanwhile.`);
      return false;
    }
    const { profile } = this.store.get();
    this.store.set({ profile: keepEdits && profile ? profile : read, saved: read, loadedSlot: slot });
    console.info(`[Telemetry] Successfully mapped data for preset ${slot}.`);
    return true;
  }

  async loadPreset(slot: number): Promise<boolean> {
    const loaded = this.store.get().loadedSlot;
    this.store.set({ presetProblem: null, loadingSlot: slot });
    try {
      const applied = await this.#load(slot, false);
      if (applied) this.store.set({ saveStatus: 'idle' });
      return applied;
    } catch (error) {
      console.error(`[Telemetry] Failed to load preset ${slot}:`, errorText(error));
      this.store.set({ presetProblem: `P${slot} couldn't be read from the pedal, so you are still editing P${loaded}. Try again.` });
      return false;
    } finally {
      if (this.store.get().loadingSlot === slot) this.store.set({ loadingSlot: null });
    }
  }

  async revert(): Promise<void> {
    const loaded = this.store.get().loadedSlot;
    console.info(`[Telemetry] Reverting changes, fetching preset ${loaded} from hardware.`);
    try {
      if (await this.#load(loaded, false)) this.store.set({ saveStatus: 'idle' });
    } catch (error) {
      console.error(`[Telemetry] Failed to read preset ${loaded} again:`, errorText(error));
      this.store.set({ presetProblem: `P${loaded} couldn't be read from the pedal, so your changes are still here. Try Revert again.` });
    }
  }

  async copyFrom(slot: number): Promise<void> {
    console.info(`[Telemetry] Copying preset data from hardware preset ${slot}`);
    const ticket = ++this.#tickets;
    this.store.set({ copyingSlot: slot });
    try {
      const read = await this.#read(slot);
      const { profile } = this.store.get();
      if (ticket === this.#tickets && profile) {
        this.store.set({ profile: { config: { ...read.config, report_id: profile.config.report_id }, curves: read.curves } });
      }
    } catch (error) {
      console.error(`[Telemetry] Failed to copy preset ${slot}:`, errorText(error));
      if (ticket === this.#tickets) {
        this.store.set({ presetProblem: `P${slot} couldn't be read from the pedal, so nothing was copied. Try again.` });
      }
    } finally {
      if (this.store.get().copyingSlot === slot) this.store.set({ copyingSlot: null });
    }
  }

  // ---- editing ----

  setChannelValue(channel: ChannelIndex, field: ChannelField, value: number): void {
    const { profile } = this.store.get();
    if (!profile) return;
    this.store.set({ profile: withChannelValue(profile, channel, field, value), saveStatus: 'idle' });
  }

  setCurve(index: ChannelIndex, points: number[]): void {
    const { profile } = this.store.get();
    if (!profile) return;
    const curves = [...profile.curves] as Profile['curves'];
    curves[index] = [...points];
    this.store.set({ profile: { ...profile, curves } });
  }

  // Puts a whole profile in place of the edited one (an import); like any edit it reaches the pedal only
  // with apply.
  replace(next: Profile): void {
    if (!this.store.get().profile) return;
    this.store.set({ profile: next, saveStatus: 'idle' });
  }

  // Forgets the edited profile (a pedal this app cannot work with).
  clear(): void {
    this.store.set({ profile: null, saved: null });
  }

  // ---- writing ----

  async apply(slot: number = this.store.get().loadedSlot): Promise<boolean> {
    const { profile } = this.store.get();
    if (!profile) return false;
    return this.#write(slot, profile, false);
  }

  // The wizard's save: the slot's own profile with the measured channels replaced, written at once; the
  // edited profile becomes what was written.
  async saveCalibration(slot: number, values: CalibrationValues[]): Promise<boolean> {
    this.store.set({ lastError: null, applyProblem: null, presetProblem: null, saveStatus: 'saving' });
    let profile: Profile;
    try {
      profile = await this.#read(slot);
    } catch (error) {
      const text = errorText(error);
      console.error(`[Telemetry] Failed to read preset ${slot} before saving the calibration:`, text);
      this.store.set({ lastError: text, saveStatus: 'error' });
      return false;
    }
    for (const { channel, offset, scale } of values) {
      profile = withChannelValue(withChannelValue(profile, channel, 'offset', offset), channel, 'scale', scale);
    }
    return this.#write(slot, profile, true);
  }

  async #write(slot: number, profile: Profile, adoptWritten: boolean): Promise<boolean> {
    this.store.set({ lastError: null, applyProblem: null, presetProblem: null });
    const problem = profileProblem(profile);
    if (problem) {
      console.warn(`[Telemetry] Not applying: ${problem}`);
      this.store.set({ lastError: problem, applyProblem: `${problem} Nothing was written to the pedal.`, saveStatus: 'error' });
      return false;
    }
    this.store.set({ saveStatus: 'saving' });
    const ticket = ++this.#tickets;
    const { invoke } = this;
    console.info(`[Telemetry] Writing configuration and curves to hardware preset ${slot}`);
    try {
      await invoke('write_calibration', { slot, config: profile.config });
      await invoke('write_curve', { slot, ...curveArgs(profile) });
      await invoke('set_active_calibration', { slotId: slot });
      await invoke('set_active_preset', { slotId: slot });
      await pause(READ_BACK_DELAY_MS);
      const read = await this.#read(slot);
      const active = await invoke('read_active_calibration');
      const activeCurve = await invoke('read_active_curve');
      const current = ticket === this.#tickets;
      this.store.set({
        activeSlot: active,
        ...(current ? { loadedSlot: slot, saved: read, ...(adoptWritten ? { profile } : {}) } : {}),
      });
      const problems = readBackProblems(profile, read, slot, active, activeCurve);
      if (problems.length > 0) {
        const message = readBackMessage(problems, slot, current);
        this.store.set({ applyProblem: message });
        throw new Error(message);
      }
      console.info(`[Telemetry] Successfully applied configurations to preset ${slot}.`);
      this.store.set({ saveStatus: 'saved' });
      return true;
    } catch (error) {
      const text = errorText(error);
      console.error('[Telemetry] Hardware apply failed:', text);
      this.store.set({ lastError: text, saveStatus: 'error' });
      return false;
    }
  }
}
