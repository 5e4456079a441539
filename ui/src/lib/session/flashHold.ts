import type { FirmwareInformation } from '../firmware';
import type { Connection } from './connection';
import { Store } from './store';
import type { SessionState } from './types';

export interface FlashHoldState {
  // A firmware update owns the pedal: from the switch to update mode until its result.
  flashing: boolean;
  // The firmware the pedal had before the update took it away, kept across that disconnect.
  kept: FirmwareInformation | null;
}

// What the firmware update needs of the pedal session: the pedal for itself while it writes (the session
// pauses every loop), the firmware the pedal had, and the pedal back, connected, afterwards.
export class FlashHold {
  readonly store = new Store<FlashHoldState>({ flashing: false, kept: null });

  constructor(
    private readonly session: Store<SessionState>,
    private readonly connection: Connection,
  ) {
    session.subscribe(() => {
      const { firmware } = session.get();
      if (firmware && firmware !== this.store.get().kept) this.store.set({ kept: firmware });
    });
  }

  // The pedal's firmware as the update sees it: what the session reads, or what it read before the pause.
  installed(): FirmwareInformation | null {
    const { firmware, paused } = this.session.get();
    return firmware ?? (paused ? this.store.get().kept : null);
  }

  paused(): boolean {
    return this.session.get().paused;
  }

  // The flasher takes the pedal; a session already paused (by an earlier run that failed) stays so.
  take(): void {
    if (!this.session.get().paused) this.connection.pause();
    this.store.set({ flashing: true });
  }

  // The update has its result; the session stays as it is.
  release(): void {
    if (this.store.get().flashing) this.store.set({ flashing: false });
  }

  // The session looks for the pedal again.
  giveBack(): void {
    this.connection.resume();
  }

  // Resolves with the firmware once the session is connected and has read it, or null after `timeoutMs`.
  waitUntilConnected(timeoutMs: number): Promise<FirmwareInformation | null> {
    return new Promise((resolve) => {
      const check = () => {
        const { status, firmware } = this.session.get();
        if (status !== 'connected' || !firmware) return false;
        finish(firmware);
        return true;
      };
      const timer = setTimeout(() => finish(null), timeoutMs);
      const unsubscribe = this.session.subscribe(() => void check());
      function finish(result: FirmwareInformation | null) {
        clearTimeout(timer);
        unsubscribe();
        resolve(result);
      }
      check();
    });
  }
}
