import { errorText } from '../errorText';
import { compatibility, firmwareInformation } from '../firmware';
import { normalizePedalId, PEDAL_PID, PEDAL_VID } from '../pedal';
import type { Brake } from './brake';
import type { LiveFeed } from './liveFeed';
import type { Presets } from './presets';
import type { ProfileEditor } from './profileEditor';
import type { Runs } from './runs';
import type { Store } from './store';
import {
  LOOP_START_DELAY_MS,
  PRESENCE_INTERVAL_MS,
  RECONNECT_AFTER_LOSS_MS,
  RETURN_TO_SETUP_MS,
  SEQUENCE_RETRY_MS,
  type Invoke,
  type SessionState,
} from './types';

export interface ConnectionParts {
  live: LiveFeed;
  editor: ProfileEditor;
  presets: Presets;
  brake: Brake;
}

type Outcome = 'compatible' | 'incompatible' | 'stale';

// The connect loop: connects, runs the connect sequence (firmware, identifier, profile, names, brake),
// starts the live feed (or, for a pedal this app can't work with, only watches that it stays plugged in),
// notices when the pedal is gone, tries again, and after 60 s without a pedal asks to return to Setup.
export class Connection {
  #returnTimer: ReturnType<typeof setTimeout> | null = null;
  #sequenceFailing = false;
  #listingFailed = false;
  readonly #returnListeners = new Set<() => void>();

  constructor(
    private readonly store: Store<SessionState>,
    private readonly runs: Runs,
    private readonly invoke: Invoke,
    private readonly appVersion: () => Promise<string>,
    private readonly parts: ConnectionParts,
  ) {}

  onReturnToSetup(listener: () => void): () => void {
    this.#returnListeners.add(listener);
    return () => this.#returnListeners.delete(listener);
  }

  start(): void {
    if (this.runs.alive) return;
    this.runs.alive = true;
    void this.#attempt(this.runs.next());
  }

  stop(): void {
    this.runs.alive = false;
    this.runs.next();
    if (this.#returnTimer !== null) clearTimeout(this.#returnTimer);
    this.#returnTimer = null;
  }

  // The firmware flasher has the pedal: nothing runs until resumed.
  pause(): void {
    console.info('[Telemetry] Pausing: the firmware flasher has the pedal.');
    this.runs.next();
    this.runs.paused = true;
    this.store.set({ paused: true, status: 'updating', firmware: null, compatibility: null });
    this.parts.live.clear();
  }

  resume(): void {
    if (!this.runs.paused) return;
    console.info('[Telemetry] Resuming after the firmware flasher.');
    this.runs.paused = false;
    this.store.set({ paused: false });
    if (!this.runs.alive) return;
    void this.#attempt(this.runs.next());
  }

  async #attempt(generation: number): Promise<void> {
    if (!this.runs.current(generation)) return;
    console.info('[Telemetry] Attempting to re-initialize hardware loop...');
    this.store.set({ status: 'connecting' });
    try {
      await this.invoke('connect_device', { vid: PEDAL_VID, pid: PEDAL_PID });
    } catch {
      if (this.runs.current(generation)) this.#pedalLost();
      return;
    }
    if (!this.runs.current(generation)) return;

    let outcome: Outcome;
    try {
      outcome = await this.#sequence(generation);
    } catch (error) {
      if (!this.runs.current(generation)) return;
      if (!this.#sequenceFailing) {
        console.warn("[Telemetry] The pedal didn't answer the connect sequence, trying again every second:", errorText(error));
      }
      this.#sequenceFailing = true;
      this.runs.after(generation, SEQUENCE_RETRY_MS, () => void this.#attempt(generation));
      return;
    }
    if (outcome === 'stale' || !this.runs.current(generation)) return;
    this.#sequenceFailing = false;

    console.info('[Telemetry] Telemetry loop initialized successfully.');
    this.store.set({ status: 'connected' });
    if (this.#returnTimer !== null) clearTimeout(this.#returnTimer);
    this.#returnTimer = null;
    this.runs.after(generation, LOOP_START_DELAY_MS, () =>
      outcome === 'compatible' ? this.parts.live.start(generation) : this.#presenceStep(generation),
    );
    void this.parts.editor.syncActiveCurveOnce();
  }

  async #sequence(generation: number): Promise<Outcome> {
    const { invoke } = this;
    const { editor, presets, brake } = this.parts;
    const active = await invoke('read_active_calibration');
    const report = await invoke('read_firmware_info');
    let pedalId: string | null = null;
    try {
      pedalId = normalizePedalId(await invoke('read_device_uid'));
    } catch (error) {
      console.warn("[Telemetry] Failed to read the pedal's UID:", errorText(error));
    }
    const app = await this.appVersion();
    if (!this.runs.current(generation)) return 'stale';

    const firmware = firmwareInformation(report);
    const build = firmware.reported ? ` (${firmware.buildId})` : ' (no version report)';
    console.info(`[Telemetry] Pedal ${pedalId ?? '(no UID)'}: firmware ${firmware.version}${build}`);
    const verdict = compatibility(firmware, app);
    this.store.set({ firmware, pedalId, appVersion: app, compatibility: verdict });

    if (verdict.verdict !== 'compatible') {
      const what = verdict.verdict === 'updateApp' ? 'app' : 'firmware';
      console.warn(`[Telemetry] This app and firmware ${firmware.version} don't work together: update the ${what}.`);
      editor.clear();
      return 'incompatible';
    }

    this.store.set({ activeSlot: active });
    await editor.loadOnConnect(active, pedalId);
    if (!this.runs.current(generation)) return 'stale';

    editor.pedalLoaded(pedalId);
    const names = await presets.readNames();
    if (!this.runs.current(generation)) return 'stale';
    presets.showNames(names);
    const values = await brake.readAtConnect(firmware, pedalId);
    if (!this.runs.current(generation)) return 'stale';
    brake.set(values);
    return 'compatible';
  }

  // A pedal this app can't work with is only watched: is it still plugged in?
  #presenceStep(generation: number): void {
    if (!this.runs.current(generation)) return;
    this.invoke('scan_for_devices').then(
      (devices) => {
        if (!this.runs.current(generation)) return;
        this.#listingFailed = false;
        if (!devices.some((device) => device.vid === PEDAL_VID && device.pid === PEDAL_PID)) {
          this.#pedalLost();
          return;
        }
        this.runs.after(generation, PRESENCE_INTERVAL_MS, () => this.#presenceStep(generation));
      },
      (error: unknown) => {
        if (!this.runs.current(generation)) return;
        if (!this.#listingFailed) console.warn('[Telemetry] Listing the USB devices failed:', errorText(error));
        this.#listingFailed = true;
        this.runs.after(generation, PRESENCE_INTERVAL_MS, () => this.#presenceStep(generation));
      },
    );
  }

  pedalLost = (): void => this.#pedalLost();

  #pedalLost(): void {
    if (this.runs.paused || !this.runs.alive) return;
    console.warn('[Telemetry] USB connection lost! Status changed to disconnected.');
    const generation = this.runs.next();
    this.store.set({ status: 'disconnected', firmware: null, compatibility: null });
    this.parts.live.clear();
    if (this.#returnTimer === null) {
      this.#returnTimer = setTimeout(() => {
        this.#returnTimer = null;
        if (this.runs.alive) for (const listener of this.#returnListeners) listener();
      }, RETURN_TO_SETUP_MS);
    }
    this.runs.after(generation, RECONNECT_AFTER_LOSS_MS, () => void this.#attempt(generation));
  }
}
