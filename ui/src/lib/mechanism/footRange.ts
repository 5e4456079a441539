// The brake's foot force range: where 0 % and 100 % of the brake lie in foot force, the logarithmic slider that
// sets them, and the sensor points they become in a profile.
import { COUNTS_PER_KG } from '../calibration/constants';
import { footForce, isBrakeCorrection, sensorForce, type BrakeCorrection } from '../brake/correction';
import { frameAt } from './frames';
import type { Config, Frame, SolveAnswer } from './types';

// The slider's positions: force = 1 × (max / 1)^(position / RANGE_STEPS).
export const RANGE_STEPS = 1000;
// Without a pad gap that closes, "auto" starts this far above the rest foot force.
export const AUTO_ABOVE_REST_KGF = 0.5;
// The foot force the pedal is built to take.
export const RATED_FOOT_KGF = 150;
// What "Copy from" may put into `maxFoot`.
export const COPY_MIN_KGF = 5;
export const COPY_MAX_KGF = 199;
export const START_STEP_KGF = 0.1;

export type StartSetting = 'auto' | number;

export function forceAtPosition(position: number, maxKgf: number): number {
  const p = Math.min(Math.max(position, 0), RANGE_STEPS);
  return maxKgf > 1 ? Math.pow(maxKgf, p / RANGE_STEPS) : 1;
}

// Forces at or below 1 kgf sit at the left end, forces at or beyond the maximum at the right end.
export function positionOfForce(forceKgf: number, maxKgf: number): number {
  if (!(maxKgf > 1) || !(forceKgf > 1)) return 0;
  return Math.min(RANGE_STEPS, (Math.log(forceKgf) / Math.log(maxKgf)) * RANGE_STEPS);
}

const roundTo = (value: number, unit: number) => Math.round(value / unit) * unit;
// Keeps tenths free of binary residue (0.30000000000000004).
const tidy = (value: number) => Math.round(value * 1e6) / 1e6;

// A handle dragged to a position: the force there on the handle's grid (whole kgf for the top, tenths for
// the start), kept within `low` … `high`.
export function forceFromPosition(position: number, maxKgf: number, unit: number, low: number, high: number): number {
  return tidy(Math.min(high, Math.max(low, roundTo(forceAtPosition(position, maxKgf), unit))));
}

// One key press on a handle: one slider position, but never less than one unit of the handle's grid, so that
// the low end of the logarithmic scale (where a position is a few grams) still moves.
export function keyStep(value: number, direction: 1 | -1, maxKgf: number, unit: number, low: number, high: number): number {
  const moved = roundTo(forceAtPosition(positionOfForce(value, maxKgf) + direction, maxKgf), unit);
  const next = direction > 0 ? Math.max(moved, roundTo(value, unit) + unit) : Math.min(moved, roundTo(value, unit) - unit);
  return tidy(Math.min(high, Math.max(low, next)));
}

// The stored start setting: "auto" or a number of at least 0; anything else reads as "auto".
export function readStartSetting(text: string | null): StartSetting {
  if (text === null || text === 'auto') return 'auto';
  const value = Number(text);
  return text.trim() !== '' && Number.isFinite(value) && value >= 0 ? value : 'auto';
}

// The foot force of the sweep where the pad gap closes: only with the stage fitted and closing within the
// travel, and only from a sweep of the configuration on the page.
export function padGapForce(config: Config, answer: SolveAnswer | null, sweep: readonly Frame[]): number | null {
  if (config.ptd !== true || !answer) return null;
  const end = answer.summary?.ptdEndDeg;
  const limit = answer.travel?.limitDeg;
  if (typeof end !== 'number' || !Number.isFinite(end) || (typeof limit === 'number' && end > limit)) return null;
  const frame = frameAt(sweep, end);
  return frame && typeof frame.footKgf === 'number' ? frame.footKgf : null;
}

export interface RangeInputs {
  setting: StartSetting;
  maxFoot: number;
  restFootKgf: number;
  // Null when the pad gap stage is not fitted or does not close.
  padGapKgf: number | null;
  // The correction's reach, when there is one for this setup.
  reachFootKgf: number | null;
}

export interface FootRange {
  startKgf: number;
  fullKgf: number;
  // Above the setup's reach: 100 % moved down to where the setup tops out.
  topsOut: boolean;
  aboveRated: boolean;
  problem: string | null;
}

export function footRange({ setting, maxFoot, restFootKgf, padGapKgf, reachFootKgf }: RangeInputs): FootRange {
  const chosen = setting === 'auto' ? (padGapKgf ?? restFootKgf + AUTO_ABOVE_REST_KGF) : setting;
  const startKgf = Math.max(restFootKgf, chosen);
  const fullKgf = reachFootKgf === null ? maxFoot : Math.min(maxFoot, reachFootKgf);
  return {
    startKgf,
    fullKgf,
    topsOut: reachFootKgf !== null && reachFootKgf < maxFoot,
    aboveRated: fullKgf > RATED_FOOT_KGF,
    problem: rangeProblem(restFootKgf, startKgf, fullKgf),
  };
}

// Why a range can't be a brake's 0 % to 100 %, or null.
export function rangeProblem(restFootKgf: number, startKgf: number, fullKgf: number): string | null {
  if (restFootKgf >= fullKgf) {
    return `Your brake already needs ${restFootKgf.toFixed(1)} kgf at rest, which is past its 100 % point (${fullKgf.toFixed(1)} kgf). Raise the top of the range, or lower the spring preload.`;
  }
  if (startKgf >= fullKgf) {
    return `The brake starts above its 100 % point: ${startKgf.toFixed(1)} kgf to ${fullKgf.toFixed(1)} kgf. Lower the start or raise the top of the range.`;
  }
  return null;
}

// "Auto min"'s tooltip: where the automatic start lies and why.
export function autoMinTip(padGapKgf: number | null, padGapFitted: boolean): string {
  if (padGapKgf !== null) return `Where the pad gap closes: ${padGapKgf.toFixed(1)} kgf`;
  return `${AUTO_ABOVE_REST_KGF} kgf above rest (${padGapFitted ? "the pad gap doesn't close" : 'no pad gap stage'})`;
}

export const rangeText = (range: Pick<FootRange, 'startKgf' | 'fullKgf'>) =>
  `${range.startKgf.toFixed(1)} – ${Math.round(range.fullKgf)} kgf`;

export interface SensorPoints {
  offset: number;
  scale: number;
}

// A brake's 0 % and 100 % as raw sensor points: each foot force's sensor force under the correction, counted
// from the zero (less the rest force when the zero was measured with the springs fitted).
export function sendPoints(correction: BrakeCorrection, zero: number, taredAtRest: boolean, startKgf: number, fullKgf: number): SensorPoints {
  const shift = taredAtRest ? correction.rest.loadCellKgf : 0;
  const offset = Math.round(zero + (sensorForce(correction, startKgf) - shift) * COUNTS_PER_KG);
  const end = Math.round(zero + (sensorForce(correction, fullKgf) - shift) * COUNTS_PER_KG);
  return { offset, scale: end - offset };
}

// The foot force at a raw reading under a correction (the inverse of `sendPoints` for one point).
export function footAtRaw(correction: BrakeCorrection, zero: number, taredAtRest: boolean, raw: number): number {
  return footForce(correction, (raw - zero) / COUNTS_PER_KG + (taredAtRest ? correction.rest.loadCellKgf : 0));
}

export interface CopiedRange {
  start: number;
  maxFoot: number;
  // The profile's 100 % as it was, when it had to be clamped.
  clampedFrom: number | null;
}

// A profile's range taken over: the start to two decimals, the top whole and within what `maxFoot` takes.
export function copyRange(zeroFootKgf: number, fullFootKgf: number): CopiedRange {
  const rounded = Math.round(fullFootKgf);
  const maxFoot = Math.min(COPY_MAX_KGF, Math.max(COPY_MIN_KGF, rounded));
  return {
    start: Math.max(0, Math.round(zeroFootKgf * 100) / 100),
    maxFoot,
    clampedFrom: maxFoot === rounded ? null : fullFootKgf,
  };
}

export const copyClampText = (profile: string, fullFootKgf: number, maxFoot: number) =>
  `${profile} reaches 100 % at ${Math.round(fullFootKgf)} kgf, outside Foot force range's ${COPY_MIN_KGF}-${COPY_MAX_KGF} kgf: set to ${maxFoot}.`;

const clamp01 = (value: number) => Math.min(1, Math.max(0, value));

// The brake's output (0 … 1) at a foot force: straight in foot force with foot force mode, else straight in
// sensor force between the sensor forces of the range's two ends.
export function outputAt(correction: BrakeCorrection, startKgf: number, fullKgf: number, footKgf: number, footForceMode: boolean): number {
  if (footForceMode) return fullKgf > startKgf ? clamp01((footKgf - startKgf) / (fullKgf - startKgf)) : 0;
  const low = sensorForce(correction, startKgf);
  const high = sensorForce(correction, fullKgf);
  return high > low ? clamp01((sensorForce(correction, footKgf) - low) / (high - low)) : 0;
}

// Written by earlier versions of the page; only read, while the page has no correction of its own.
export const LEGACY_CORRECTION_KEY = 'vktBetaBrakeCorrection';

export interface LegacyCorrection {
  correction: BrakeCorrection;
  taredAtRest: boolean;
  range: { startKgf: number; fullKgf: number };
}

// The correction earlier versions of the page kept ({correction, range: {zeroFootKgf, fullFootKgf}, taredAtRest,
// savedAt}); a range that isn't there is the correction's suggested one.
export function legacyCorrection(stored: unknown): LegacyCorrection | null {
  if (typeof stored !== 'object' || stored === null) return null;
  const { correction, range, taredAtRest } = stored as { correction?: unknown; range?: { zeroFootKgf?: unknown; fullFootKgf?: unknown } | null; taredAtRest?: unknown };
  if (!isBrakeCorrection(correction)) return null;
  const start = range?.zeroFootKgf;
  const full = range?.fullFootKgf;
  const given = typeof start === 'number' && Number.isFinite(start) && typeof full === 'number' && Number.isFinite(full);
  return {
    correction,
    taredAtRest: taredAtRest === true,
    range: given ? { startKgf: start, fullKgf: full } : { startKgf: correction.suggestedRange.zeroFootKgf, fullKgf: correction.suggestedRange.fullFootKgf },
  };
}
