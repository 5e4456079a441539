import type { FirmwareInformation } from '../firmware';
import type { Store } from './store';
import type { BrakeSetupContext, BrakeValues, Invoke, SessionState } from './types';

// The brake's zero and foot-force table as the session holds them.
export class Brake {
  constructor(
    private readonly store: Store<SessionState>,
    private readonly invoke: Invoke,
    private readonly setUpAtConnect: ((context: BrakeSetupContext) => Promise<BrakeValues>) | undefined,
  ) {}

  // At connect; without a set-up the defaults stay. Null when the values are to be kept as they are.
  async readAtConnect(firmware: FirmwareInformation, pedalId: string | null): Promise<BrakeValues | null> {
    if (!this.setUpAtConnect) return null;
    return this.setUpAtConnect({ invoke: this.invoke, firmware, pedalId });
  }

  set(brake: BrakeValues): void {
    this.store.set({ brake });
  }
}
