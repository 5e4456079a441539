// The calibration wizard's arithmetic: base minimums from the released pedals, the brake's slack, travel
// against the captured peak, and the ranges each confirmation stores.
import { COUNTS_PER_KG, DEADZONE, PEAK_HEAD_START, WIZARD_MIN_SPAN } from './constants';
import type { BrakeForceConversion } from './forceConversion';
import { stillProblem, type StillResult } from './still';
import type { Range } from './fields';

export const WIZARD_LAST_STEP = 7;

export interface BaseMinimums {
  clutch: number;
  brake: number;
  throttle: number;
  // Remembered for the brake's slack in the next step.
  brakeDeviation: number;
}

const NAMES = { ch1: 'Clutch', ch2: 'Brake', ch3: 'Throttle' } as const;

// "Set Base Minimums": the first problem in the order clutch, brake, throttle, or the minimums. The clutch
// is measured only when detected (else it stays 0).
export function baseMinimums(results: {
  ch1?: StillResult;
  ch2: StillResult;
  ch3: StillResult;
}): { problem: string } | { minimums: BaseMinimums } {
  for (const key of ['ch1', 'ch2', 'ch3'] as const) {
    const result = results[key];
    const problem = result && stillProblem(result);
    if (problem) return { problem: `${NAMES[key]}: ${problem}` };
  }
  return {
    minimums: {
      clutch: results.ch1 ? Math.round(results.ch1.average) : 0,
      brake: Math.round(results.ch2.average + 3 * results.ch2.deviation),
      throttle: Math.round(results.ch3.average),
      brakeDeviation: results.ch2.deviation,
    },
  };
}

// "Set Brake Deadzone": measured under a resting foot, so a moving reading is fine; too few readings is not.
export function brakeSlackMinimum(result: StillResult, baseDeviation: number): { problem: string } | { minimum: number } {
  const problem = stillProblem(result, false);
  return problem ? { problem } : { minimum: Math.round(result.average + 3 * baseDeviation) };
}

// A reset peak starts above the live reading, so that only a real press brings it down to the pedal's travel.
export const resetPeak = (reading: number): number => reading + PEAK_HEAD_START;

export const raisedPeak = (peak: number, reading: number): number => Math.max(peak, reading);

// "Live Travel vs Peak" in %.
export function travelPercent(reading: number, minimum: number, peak: number): number {
  if (peak <= minimum) return 0;
  return Math.min(100, Math.max(0, ((reading - minimum) / (peak - minimum)) * 100));
}

// Clutch and throttle: at least 1000 counts of span; with deadzones 2.5 % of the span comes off each end.
export function travelRange(minimum: number, peak: number, deadzones: boolean): Range {
  const span = Math.max(WIZARD_MIN_SPAN, peak - minimum);
  let start = minimum;
  let width = span;
  if (deadzones) {
    start += DEADZONE * span;
    width -= 2 * DEADZONE * span;
  }
  return { offset: Math.round(start), scale: Math.round(width) };
}

// The brake: no deadzone (its minimum already sits above the slack).
export function brakeRange(minimum: number, peak: number): Range {
  return { offset: Math.round(minimum), scale: Math.round(Math.max(WIZARD_MIN_SPAN, peak - minimum)) };
}

// The force the wizard shows for a brake reading: foot force (never below the rest force) with a conversion,
// else sensor force above the zero (never below 0).
export function shownBrakeForce(reading: number, zero: number, conversion: BrakeForceConversion | null): string {
  if (conversion) return `${Math.max(conversion.restFootKgf, conversion.footFromRaw(reading)).toFixed(1)} kgf`;
  return `${Math.max(0, (reading - zero) / COUNTS_PER_KG).toFixed(1)} kg`;
}

// A stored name that is the user's own (not empty, not a factory "Preset …" or "Profile …" name) is worth a
// warning before it is overwritten.
export function isCustomName(name: string | undefined): boolean {
  const trimmed = (name ?? '').trim();
  return trimmed !== '' && !trimmed.startsWith('Preset') && !trimmed.startsWith('Profile');
}
