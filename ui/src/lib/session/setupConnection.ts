import type { PlatformInfo } from '../../bridge';
import { errorText } from '../errorText';
import { isPedal, PEDAL_PID, PEDAL_VID } from '../pedal';
import { Store } from './store';
import type { Invoke } from './types';

export const AUTO_SCAN_MS = 5000;
export const RECONNECT_AFTER_ACCESS_MS = 1000;

export type SetupPhase = 'idle' | 'busy' | 'redirecting' | 'failed';

export interface SetupState {
  phase: SetupPhase;
  message: { text: string; kind: 'ok' | 'error' } | null;
  // Linux keeps this user from opening the pedal (no udev rule yet).
  accessMissing: boolean;
}

export interface SetupDeps {
  invoke: Invoke;
  platformInfo: () => Promise<PlatformInfo>;
  // The pedal is connected: on to the dashboard.
  connected: () => void;
}

// The Setup page's way to the pedal: a connect started by the user or by the automatic look for the pedal,
// with the access check on Linux when the pedal can't be opened. One connect at a time.
export class SetupConnection {
  readonly store = new Store<SetupState>({ phase: 'idle', message: null, accessMissing: false });
  #connecting = false;
  #gone = false;
  #autoFailureLogged = false;
  #autoDetectedLogged = false;
  #scanTimer: ReturnType<typeof setInterval> | null = null;
  readonly #timers = new Set<ReturnType<typeof setTimeout>>();

  constructor(private readonly deps: SetupDeps) {}

  // While the page shows; answers that arrive after `close` change nothing.
  open(): void {
    this.#gone = false;
  }

  close(): void {
    this.#gone = true;
    this.stopLooking();
    for (const timer of this.#timers) clearTimeout(timer);
  }

  async connect(automatic: boolean): Promise<void> {
    if (this.#connecting || this.#gone) return;
    this.#connecting = true;
    const { invoke } = this.deps;
    if (!automatic) {
      console.info('[Setup] User initiated connection sequence to VKT Pedals...');
      this.store.set({ phase: 'busy', message: null });
    }
    try {
      const devices = await invoke('scan_for_devices');
      if (this.#gone) return;
      if (!devices.some(isPedal)) {
        console.warn('[Setup] Connection failed: VKT Pedals not found on USB bus.');
        this.store.set({ phase: 'failed', message: { text: 'VKT Pedals not found. Ensure USB is connected.', kind: 'error' } });
        return;
      }
      console.info(`[Setup] Device found (VID: ${PEDAL_VID}, PID: ${PEDAL_PID}). Opening data stream...`);
      await invoke('connect_device', { vid: PEDAL_VID, pid: PEDAL_PID });
      if (this.#gone) return;
      console.info('[Setup] Connection Established successfully.');
      this.store.set({ phase: 'redirecting', message: { text: 'Connection Established', kind: 'ok' } });
      this.deps.connected();
    } catch (error) {
      if (this.#gone) return;
      const text = errorText(error);
      this.store.set({ phase: 'failed', message: { text, kind: 'error' } });
      if (!automatic || !this.#autoFailureLogged) console.error('[Setup] Fatal connection error:', text);
      if (automatic) this.#autoFailureLogged = true;
      await this.#checkAccess();
    } finally {
      this.#connecting = false;
    }
  }

  async #checkAccess(): Promise<void> {
    if ((await this.deps.platformInfo()).os !== 'linux') return;
    try {
      const { pedal } = await this.deps.invoke('usb_access_status');
      if (this.#gone) return;
      if (pedal && (pedal.hidraw === false || pedal.usb === false)) {
        console.warn("[Setup] Linux doesn't let this user open the pedal (no udev rule).");
        this.store.set({ accessMissing: true });
      }
    } catch {
      // Without an answer the connect error shown already is all there is to say.
    }
  }

  // Looks for the pedal now and every 5 s while no connect runs and access is not missing, and connects
  // when it is there.
  startLooking(): void {
    if (this.#scanTimer !== null || this.store.get().accessMissing || this.#gone) return;
    void this.#look();
    this.#scanTimer = setInterval(() => void this.#look(), AUTO_SCAN_MS);
  }

  stopLooking(): void {
    if (this.#scanTimer !== null) clearInterval(this.#scanTimer);
    this.#scanTimer = null;
  }

  async #look(): Promise<void> {
    if (this.#connecting) return;
    try {
      const devices = await this.deps.invoke('scan_for_devices');
      if (this.#scanTimer === null || this.#connecting || !devices.some(isPedal)) return;
      if (!this.#autoDetectedLogged) {
        console.info('[Setup] Auto-connect detected device, initiating connection sequence.');
        this.#autoDetectedLogged = true;
      }
      await this.connect(true);
    } catch {
      // The next look tries again.
    }
  }

  // The user set up access to the pedal: connect again a moment later.
  accessSetUp(): void {
    this.store.set({ accessMissing: false });
    const timer = setTimeout(() => {
      this.#timers.delete(timer);
      void this.connect(false);
    }, RECONNECT_AFTER_ACCESS_MS);
    this.#timers.add(timer);
  }
}
