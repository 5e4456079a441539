// A snapshot of the pedal's settings for support: every slot's name, calibration and curves and the
// pedal-wide settings, read one after another. A read that fails is null in the snapshot and named in
// `failedReads`; it never stops the rest.
import type { invoke as bridgeInvoke } from '../../bridge';
import { errorText } from '../errorText';
import { SLOTS } from '../pedal';

type Invoke = typeof bridgeInvoke;

export interface PedalSnapshot {
  // The pedal's identifier as read, or null when it could not be read.
  uid: string | null;
  // The settings as support reads them (JSON, one space of indentation).
  settings: string;
}

export async function readPedalSnapshot(invoke: Invoke, now: () => Date = () => new Date()): Promise<PedalSnapshot> {
  const failedReads: string[] = [];
  // `cmd` and `args` name the read in `failedReads`: "read_curve {"slot":3}: Incomplete read: 4 bytes".
  const attempt = async <T>(cmd: string, args: object | null, run: () => Promise<T>): Promise<T | null> => {
    try {
      return await run();
    } catch (error) {
      failedReads.push(`${cmd}${args ? ` ${JSON.stringify(args)}` : ''}: ${errorText(error)}`);
      return null;
    }
  };
  const readAt = now().toISOString();
  const uid = await attempt('read_device_uid', null, () => invoke('read_device_uid'));
  const activeCalibration = await attempt('read_active_calibration', null, () => invoke('read_active_calibration'));
  const activeCurve = await attempt('read_active_curve', null, () => invoke('read_active_curve'));
  const brakeZero = await attempt('read_brake_zero', null, () => invoke('read_brake_zero'));
  const inputResponse = await attempt('read_input_response', null, () => invoke('read_input_response'));
  const slots = [];
  for (const slot of SLOTS) {
    const name = await attempt('read_preset_name', { slotId: slot }, () => invoke('read_preset_name', { slotId: slot }));
    const calibration = await attempt('read_calibration', { slot }, () => invoke('read_calibration', { slot }));
    const curve = await attempt('read_curve', { slot }, () => invoke('read_curve', { slot }));
    slots.push({ slot, name, calibration, curve });
  }
  const settings = { readAt, activeCalibration, activeCurve, brakeZero, inputResponse, slots, failedReads };
  return { uid: uid === null || uid.trim() === '' ? null : uid, settings: JSON.stringify(settings, null, 1) };
}
