import type { BrakeLinearization } from '../../bridge';
import { hasFeature, type Feature } from '../firmware';
import type { ChannelKey } from '../pedal';
import { isDirty, type ChannelField, type Profile } from '../profile';
import { Brake } from './brake';
import { PedalResponse } from './response';
import { Connection } from './connection';
import { FlashHold } from './flashHold';
import { LiveFeed } from './liveFeed';
import { defaultPresetNames, Presets } from './presets';
import { ProfileEditor, type CalibrationValues, type ChannelIndex } from './profileEditor';
import { Runs } from './runs';
import { StillMeasurements, type StillResults } from './stillMeasurements';
import { Store } from './store';
import { DEFAULT_BRAKE_ZERO, HIDDEN_POLL_MS, type BrakeValues, type LiveState, type SessionDeps, type SessionState } from './types';

export * from './types';
export type { CalibrationValues, ChannelIndex } from './profileEditor';
export type { StillResults } from './stillMeasurements';

function frameWithFallback(callback: (time?: number) => void): () => void {
  // A frame never comes while the page is hidden; the timer keeps the loop (and its loss detection) going.
  let done = false;
  const run = (time?: number) => {
    if (done) return;
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    callback(time ?? performance.now());
  };
  const frame = requestAnimationFrame(run);
  const timer = setTimeout(() => run(), HIDDEN_POLL_MS);
  return () => {
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

function initialState(): SessionState {
  return {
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
    saveStatus: 'idle',
    lastError: null,
    applyProblem: null,
    loadingSlot: null,
    copyingSlot: null,
    presetNames: defaultPresetNames(),
    presetProblem: null,
    brake: { zero: DEFAULT_BRAKE_ZERO, measured: false, linearization: null },
  };
}

// What follows from the rest of the state on every change.
function derive(next: SessionState): SessionState {
  const dirty = isDirty(next.profile, next.saved);
  const saveStatus = next.status !== 'connected' && next.saveStatus === 'saved' ? 'idle' : next.saveStatus;
  return dirty === next.dirty && saveStatus === next.saveStatus ? next : { ...next, dirty, saveStatus };
}

// The pedal session of the dashboard paths, one per visit. Its parts each hold one concern: the connect loop
// (`Connection`), the live values (`LiveFeed`), the edited profile and apply (`ProfileEditor`), the preset
// names (`Presets`) and the brake values (`Brake`); this class puts them together behind the operations the
// views use. Views read `getState` (changes now and then) and `getLive` (changes every frame) separately.
export class PedalSession {
  readonly #store = new Store<SessionState>(initialState(), derive);
  readonly #runs = new Runs();
  readonly #live: LiveFeed;
  readonly #editor: ProfileEditor;
  readonly #presets: Presets;
  readonly #brake: Brake;
  // The pedal's input response and reading reference (System page).
  readonly response: PedalResponse;
  readonly #connection: Connection;
  readonly #still: StillMeasurements;
  // The firmware update's hold on the pedal (Hardware Tools on the System page).
  readonly flash: FlashHold;

  constructor(deps: SessionDeps) {
    const { invoke } = deps;
    this.#editor = new ProfileEditor(this.#store, invoke);
    this.#presets = new Presets(this.#store, invoke);
    this.#brake = new Brake(this.#store, invoke);
    this.response = new PedalResponse(invoke);
    this.#live = new LiveFeed(
      this.#runs,
      {
        invoke,
        isHidden: deps.isHidden ?? (() => document.visibilityState === 'hidden'),
        hasFocus: deps.hasFocus ?? (() => document.hasFocus()),
        nextFrame: deps.nextFrame ?? frameWithFallback,
        backgroundRate: deps.backgroundRate ?? (() => 10),
        // The clock of the frames' time stamps.
        now: deps.now ?? (() => performance.now()),
      },
      () => this.#connection.pedalLost(),
    );
    this.#still = new StillMeasurements((listener) => this.#live.onReading(listener));
    this.#connection = new Connection(this.#store, this.#runs, invoke, deps.appVersion, {
      live: this.#live,
      editor: this.#editor,
      presets: this.#presets,
      brake: this.#brake,
    });
    this.flash = new FlashHold(this.#store, this.#connection);
  }

  // ---- reading ----

  getState = (): SessionState => this.#store.get();
  subscribe = (listener: () => void): (() => void) => this.#store.subscribe(listener);
  getLive = (): LiveState => this.#live.store.get();
  subscribeLive = (listener: () => void): (() => void) => this.#live.store.subscribe(listener);
  // Each live reading as it reaches the view (never the zeros shown while no pedal answers).
  onReading = (listener: (live: LiveState) => void): (() => void) => this.#live.onReading(listener);
  // The 60-second return to Setup after the pedal went away.
  onReturnToSetup = (listener: () => void): (() => void) => this.#connection.onReturnToSetup(listener);

  hasFeature(feature: Feature): boolean {
    return hasFeature(this.#store.get().firmware, feature);
  }

  // ---- lifecycle ----

  start(): void {
    this.#connection.start();
  }

  stop(): void {
    this.#connection.stop();
    this.#still.cancelAll();
  }

  pause(): void {
    this.#connection.pause();
  }

  resume(): void {
    this.#connection.resume();
  }

  // ---- the edited profile ----

  setChannelValue(channel: ChannelIndex, field: ChannelField, value: number): void {
    this.#editor.setChannelValue(channel, field, value);
  }

  setCurve(index: ChannelIndex, points: number[]): void {
    this.#editor.setCurve(index, points);
  }

  replaceProfile(profile: Profile): void {
    this.#editor.replace(profile);
  }

  apply(slot?: number): Promise<boolean> {
    return this.#editor.apply(slot);
  }

  saveCalibration(slot: number, values: CalibrationValues[]): Promise<boolean> {
    return this.#editor.saveCalibration(slot, values);
  }

  loadPreset(slot: number): Promise<boolean> {
    return this.#editor.loadPreset(slot);
  }

  revert(): Promise<void> {
    return this.#editor.revert();
  }

  copyFrom(slot: number): Promise<void> {
    return this.#editor.copyFrom(slot);
  }

  // A still measurement of the channels over the next 1000 ms of live values; null when a newer one on the
  // same channel replaced it.
  measureStill(channels: readonly ChannelKey[]): Promise<StillResults | null> {
    return this.#still.measure(channels);
  }

  // ---- presets ----

  rename(slot: number, name: string): Promise<boolean> {
    return this.#presets.rename(slot, name);
  }

  // ---- brake ----

  setBrake(brake: BrakeValues): void {
    this.#brake.set(brake);
  }

  // The brake zero dialog's result; throws the reason it could not be set.
  setBrakeZero(zero: number): Promise<void> {
    return this.#brake.setZero(zero);
  }

  // Foot force mode's table (or the same table switched on or off); throws the reason it was not kept.
  writeBrakeLinearization(table: BrakeLinearization): Promise<void> {
    return this.#brake.writeLinearization(table);
  }
}
