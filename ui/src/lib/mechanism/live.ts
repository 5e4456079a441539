// The live preview: the travel of the virtual pedal that follows the real one.
import { footForce, type BrakeCorrection } from '../brake/correction';
import { COUNTS_PER_KG } from '../calibration/constants';
import { NO_SIGNAL_HIGH } from '../signal';
import { travelForForce } from './frames';
import type { Frame } from './types';

// The brake reading is smoothed as the brake zero dialog filters it: the mean of its last readings.
export const BRAKE_SMOOTHING_READINGS = 20;

// A channel's input before the response curve, 0 … 1. A reading at or above the converter's ceiling is a
// missing sensor, not a pedal pressed to the floor.
export function channelInput(reading: number, offset: number, scale: number): number {
  if (!(scale > 0) || reading < offset || reading >= NO_SIGNAL_HIGH) return 0;
  return Math.min(1, (reading - offset) / scale);
}

export function liveTravelFromInput(reading: number, offset: number, scale: number, endStop: unknown): number {
  const end = typeof endStop === 'number' && Number.isFinite(endStop) && endStop > 0 ? endStop : 0;
  return channelInput(reading, offset, scale) * end;
}

export interface LiveCorrection {
  correction: BrakeCorrection;
  // The zero was taken with the springs on, so a reading of the zero means the rest force.
  taredAtRest: boolean;
}

// The foot force (kgf) on the brake for a (smoothed) reading.
export function liveFootForce(reading: number, zero: number, { correction, taredAtRest }: LiveCorrection): number {
  const sensorKg = (reading - zero) / COUNTS_PER_KG + (taredAtRest ? correction.rest.loadCellKgf : 0);
  return footForce(correction, sensorKg);
}

export function liveBrakeTravel(reading: number, zero: number, correction: LiveCorrection, sweep: readonly Frame[]): number | null {
  return travelForForce(sweep, liveFootForce(reading, zero, correction));
}

export const mean = (readings: readonly number[]) =>
  readings.length === 0 ? null : readings.reduce((sum, value) => sum + value, 0) / readings.length;

export type TravelZone = 'safe' | 'danger' | 'beyond';

// The travel slider's background: the answer's zones as hard colour stops over 0 … xMaxDeg.
export function travelGradient(zones: unknown, xMaxDeg: number, colours: Record<TravelZone, string>): string | null {
  if (!Array.isArray(zones) || !(xMaxDeg > 0)) return null;
  const stops: string[] = [];
  for (const zone of zones) {
    if (typeof zone !== 'object' || zone === null) continue;
    const { fromDeg, toDeg, zone: kind } = zone as { fromDeg?: unknown; toDeg?: unknown; zone?: unknown };
    if (typeof fromDeg !== 'number' || typeof toDeg !== 'number' || !(kind === 'safe' || kind === 'danger' || kind === 'beyond')) continue;
    const at = (deg: number) => `${((Math.min(xMaxDeg, Math.max(0, deg)) / xMaxDeg) * 100).toFixed(2)}%`;
    stops.push(`${colours[kind]} ${at(fromDeg)} ${at(toDeg)}`);
  }
  return stops.length > 0 ? `linear-gradient(to right, ${stops.join(', ')})` : null;
}
