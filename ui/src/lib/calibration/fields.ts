// The start and end rows of a channel card: the units their fields show, what typed text means, the
// clamps, the steps of the minus and plus buttons and their hold-to-repeat schedule.
import {
  BRAKE_STEP_KG,
  COUNTS_PER_KG,
  DISPLAY_MAX,
  DISPLAY_MIN,
  DISPLAY_STEP,
  SET_MAX_MIN_SPAN,
} from './constants';
import type { BrakeForceConversion } from './forceConversion';

export type Point = 'start' | 'end';

// What the brake's fields need to know about force.
export interface BrakeUnits {
  zero: number;
  zeroMeasured: boolean;
  conversion: BrakeForceConversion | null;
}

export interface Range {
  offset: number;
  scale: number;
}

// ---- units ----

export const displayUnits = (raw: number): number => Math.round((raw - DISPLAY_MIN) / DISPLAY_STEP);
export const rawFromDisplayUnits = (units: number): number => Math.round(units * DISPLAY_STEP + DISPLAY_MIN);

export function brakeKg(raw: number, units: BrakeUnits): number {
  return units.conversion ? units.conversion.footFromRaw(raw) : (raw - units.zero) / COUNTS_PER_KG;
}

export function rawFromBrakeKg(kg: number, units: BrakeUnits): number {
  return units.conversion ? units.conversion.rawFromFoot(kg) : Math.round(kg * COUNTS_PER_KG + units.zero);
}

// The text a field shows for a raw value: display units, or kilograms with one decimal for the brake.
export function fieldText(raw: number, brake: BrakeUnits | null): string {
  return brake ? brakeKg(raw, brake).toFixed(1) : String(displayUnits(raw));
}

// "Min Force (≈ kg)": the brake's unit is kgf with a conversion, else kg, marked as estimated while the
// zero is not measured.
export function brakeRowLabel(point: Point, units: BrakeUnits): string {
  const unit = `${units.zeroMeasured ? '' : '≈ '}${units.conversion ? 'kgf' : 'kg'}`;
  return `${point === 'start' ? 'Min' : 'Max'} Force (${unit})`;
}

// The leading decimal number of typed text ("12.5 kg" is 12.5); null when there is none.
export function typedNumber(text: string): number | null {
  const match = /^\s*[+-]?(\d+\.?\d*|\.\d+)/.exec(text);
  return match ? Number(match[0]) : null;
}

// ---- clamps ----

export const endOf = (range: Range): number => range.offset + range.scale;

// A new start keeps the end point; a new end keeps the start point. Each stays on its side of the other.
export function withPoint(range: Range, point: Point, raw: number): Range {
  const start = range.offset;
  const end = endOf(range);
  if (point === 'start') {
    const clamped = Math.min(Math.max(Math.round(raw), 0), end - 1);
    return { offset: clamped, scale: end - clamped };
  }
  const clamped = Math.min(Math.max(Math.round(raw), start + 1), DISPLAY_MAX);
  return { offset: start, scale: clamped - start };
}

// A committed field: unchanged text or text without a number keeps the range as it is.
export function committedField(range: Range, point: Point, text: string, brake: BrakeUnits | null): Range {
  const raw = point === 'start' ? range.offset : endOf(range);
  if (text === fieldText(raw, brake)) return range;
  const value = typedNumber(text);
  if (value === null) return range;
  return withPoint(range, point, brake ? rawFromBrakeKg(value, brake) : rawFromDisplayUnits(value));
}

// ---- minus and plus ----

// How many steps the n-th repeat of a held button moves (n counts from 1).
export function repeatSteps(n: number): number {
  if (n <= 10) return 1;
  if (n <= 20) return 2;
  if (n <= 30) return 5;
  if (n <= 40) return 15;
  return 50;
}

// The raw distance of `steps` steps (negative for minus) from a point's raw value: 250 counts a step for clutch
// and throttle; 0.1 kg a step for the brake, in foot force while the point is above the rest foot force.
export function stepDistance(pointRaw: number, steps: number, brake: BrakeUnits | null): number {
  if (!brake) return steps * DISPLAY_STEP;
  const sensorStep = Math.round(steps * BRAKE_STEP_KG * COUNTS_PER_KG);
  const { conversion } = brake;
  if (!conversion) return sensorStep;
  const foot = conversion.footFromRaw(pointRaw);
  if (!(foot > conversion.restFootKgf)) return sensorStep;
  const distance = conversion.rawFromFoot(foot + steps * BRAKE_STEP_KG) - pointRaw;
  return distance === 0 ? sensorStep : distance;
}

export function steppedRange(range: Range, point: Point, steps: number, brake: BrakeUnits | null): Range {
  const raw = point === 'start' ? range.offset : endOf(range);
  return withPoint(range, point, raw + stepDistance(raw, steps, brake));
}

// ---- Set Max and the range bar ----

// "Set Max": the current reading becomes the end point, at least 100 counts above the start.
export function scaleForMax(range: Range, reading: number): number {
  return Math.max(SET_MAX_MIN_SPAN, reading - range.offset);
}

export interface RangeBar {
  // Positions in % of the display window.
  bandFrom: number;
  bandTo: number;
  marker: number;
  // The reading lies inside the band.
  inside: boolean;
}

const windowPercent = (raw: number) =>
  Math.min(100, Math.max(0, ((raw - DISPLAY_MIN) / (DISPLAY_MAX - DISPLAY_MIN)) * 100));

export function rangeBar(range: Range, reading: number): RangeBar {
  const low = Math.min(range.offset, endOf(range));
  const high = Math.max(range.offset, endOf(range));
  return {
    bandFrom: windowPercent(low),
    bandTo: windowPercent(high),
    marker: windowPercent(reading),
    inside: reading >= low && reading <= high,
  };
}
