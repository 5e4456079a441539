import type { BrakeLinearization } from '../../bridge';
import { sameLinearization } from '../brake/linearization';
import { errorText } from '../errorText';
import { hasFeature, type FirmwareInformation } from '../firmware';
import { storeBrakeZero, storedBrakeZero, takeOldBrakeZero } from '../brakeZeroStore';
import type { Store } from './store';
import { DEFAULT_BRAKE_ZERO, type BrakeValues, type Invoke, type SessionState } from './types';

// The brake's zero (its raw reading with no load) and foot-force table as the session holds them: read at
// connect, and the zero set from a measurement. Firmware from 1.1.0 keeps the zero in the pedal; older
// firmware has it kept by this app, per pedal.
export class Brake {
  constructor(
    private readonly store: Store<SessionState>,
    private readonly invoke: Invoke,
  ) {}

  async readAtConnect(firmware: FirmwareInformation, pedalId: string | null): Promise<BrakeValues> {
    if (pedalId !== null) {
      const old = takeOldBrakeZero();
      if (old !== null && storedBrakeZero(pedalId) === null) {
        storeBrakeZero(pedalId, old);
        console.info(`[Telemetry] The brake zero of an older app version (${old}) now belongs to pedal ${pedalId}.`);
      }
    }
    const stored = storedBrakeZero(pedalId);

    if (hasFeature(firmware, 'brakeZeroInApp')) {
      console.info(
        `[Telemetry] Firmware ${firmware.version} doesn't store the brake zero; using this app's value for this pedal (${stored ?? 'none'}).`,
      );
      return { zero: stored ?? DEFAULT_BRAKE_ZERO, measured: stored !== null, linearization: null };
    }

    let onPedal = await this.invoke('read_brake_zero');
    if (onPedal === 0 && stored !== null) {
      console.info(`[Telemetry] Moving this pedal's brake zero (${stored}), measured on older firmware, to the pedal.`);
      try {
        await this.invoke('write_brake_zero', { zeroRaw: stored });
        onPedal = await this.invoke('read_brake_zero');
      } catch (error) {
        console.error('[Telemetry] Failed to move the brake zero to the pedal:', errorText(error));
      }
    }
    let values: BrakeValues;
    if (onPedal > 0) {
      if (pedalId !== null) storeBrakeZero(pedalId, onPedal);
      values = { zero: onPedal, measured: true, linearization: null };
    } else {
      values = { zero: stored ?? DEFAULT_BRAKE_ZERO, measured: false, linearization: null };
    }
    if (hasFeature(firmware, 'brakeLinearization')) {
      try {
        values.linearization = await this.invoke('read_brake_linearization');
      } catch (error) {
        console.error('[Telemetry] Failed to read the brake linearization:', errorText(error));
      }
    }
    return values;
  }

  set(brake: BrakeValues): void {
    this.store.set({ brake });
  }

  // Makes `value` the brake zero: in the pedal (read back) when its firmware keeps one, and in this app for
  // the pedal. Throws the reason when it can't.
  async setZero(value: number): Promise<void> {
    const zero = Math.round(value);
    if (!(zero >= 1 && zero <= 16777215)) throw new Error(`Brake zero ${zero} is outside the sensor's range`);
    const { firmware, pedalId, brake } = this.store.get();
    if (!firmware) throw new Error("The pedal isn't connected");
    if (hasFeature(firmware, 'brakeZeroOnPedal')) {
      console.info(`[Telemetry] Saving brake zero ${zero} to the pedal`);
      await this.invoke('write_brake_zero', { zeroRaw: zero });
      const kept = await this.invoke('read_brake_zero');
      if (kept !== zero) throw new Error(`The pedal kept brake zero ${kept} instead of ${zero}`);
    } else if (pedalId === null) {
      console.warn(`[Telemetry] Brake zero ${zero} only lasts until the app closes: the pedal's UID couldn't be read.`);
    }
    if (pedalId !== null) storeBrakeZero(pedalId, zero);
    this.store.set({ brake: { ...brake, zero, measured: true } });
  }

  // Writes the pedal's foot-force table and keeps what the pedal read back, even when it differs from what
  // was written. Throws the reason when the pedal can't take it or kept something else.
  async writeLinearization(table: BrakeLinearization): Promise<void> {
    if (!hasFeature(this.store.get().firmware, 'brakeLinearization')) throw new Error("This pedal's firmware has no foot force mode");
    console.info(`[Telemetry] Writing brake linearization: ${table.enabled ? 'on' : 'off'}, table ${table.tableId.toString(16)}`);
    await this.invoke('write_brake_linearization', { linearization: table });
    const kept = await this.invoke('read_brake_linearization');
    this.store.set({ brake: { ...this.store.get().brake, linearization: kept } });
    if (!sameLinearization(kept, table)) throw new Error("The pedal didn't accept the brake linearization");
  }
}
