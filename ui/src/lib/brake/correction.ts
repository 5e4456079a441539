// Brake corrections: tables from the configurator server that map the load cell's force (kg of sensor force)
// to the force of the driver's foot (kgf) for one brake setup, and the pedal's foot-force table built from one.
import type { BrakeLinearization } from '../../bridge';
import { COUNTS_PER_KG } from '../calibration/constants';

export interface BrakeCorrection {
  modelVersion: string;
  tableId: string;
  config: Record<string, unknown>;
  loadCellKgf: { start: number; step: number };
  footKgf: number[];
  reach: { loadCellMaxKgf: number; footMaxKgf: number };
  suggestedRange: { zeroFootKgf: number; fullFootKgf: number };
  rest: { loadCellKgf: number; footKgf: number };
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const isNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

// A document missing a member, or with one of the wrong type, is not a correction and is never used.
export function isBrakeCorrection(value: unknown): value is BrakeCorrection {
  if (!isObject(value)) return false;
  const { loadCellKgf, footKgf, reach, suggestedRange, rest } = value;
  return (
    typeof value.modelVersion === 'string' &&
    typeof value.tableId === 'string' &&
    isObject(value.config) &&
    isObject(loadCellKgf) && isNumber(loadCellKgf.start) && isNumber(loadCellKgf.step) && loadCellKgf.step > 0 &&
    Array.isArray(footKgf) && footKgf.length >= 2 && footKgf.every(isNumber) &&
    footKgf.every((kgf, i) => i === 0 || kgf > (footKgf[i - 1] as number)) &&
    isObject(reach) && isNumber(reach.loadCellMaxKgf) && isNumber(reach.footMaxKgf) &&
    isObject(suggestedRange) && isNumber(suggestedRange.zeroFootKgf) && isNumber(suggestedRange.fullFootKgf) &&
    isObject(rest) && isNumber(rest.loadCellKgf) && isNumber(rest.footKgf)
  );
}

// Foot force (kgf) at a sensor force (kg): straight between the table's entries, held beyond its ends.
export function footForce(table: BrakeCorrection, sensorKg: number): number {
  const { footKgf, loadCellKgf } = table;
  const last = footKgf.length - 1;
  const position = (sensorKg - loadCellKgf.start) / loadCellKgf.step;
  if (position <= 0) return footKgf[0]!;
  if (position >= last) return footKgf[last]!;
  const below = Math.floor(position);
  return footKgf[below]! + (footKgf[below + 1]! - footKgf[below]!) * (position - below);
}

// The sensor force (kg) at which the table reaches a foot force: the inverse of `footForce`.
export function sensorForce(table: BrakeCorrection, footKgfValue: number): number {
  const { footKgf, loadCellKgf } = table;
  const last = footKgf.length - 1;
  if (footKgfValue <= footKgf[0]!) return loadCellKgf.start;
  if (footKgfValue >= footKgf[last]!) return loadCellKgf.start + last * loadCellKgf.step;
  let low = 0;
  let high = last;
  // footKgf[low] <= value < footKgf[high]
  while (high - low > 1) {
    const middle = (low + high) >> 1;
    if (footKgf[middle]! <= footKgfValue) low = middle;
    else high = middle;
  }
  return loadCellKgf.start + (low + (footKgfValue - footKgf[low]!) / (footKgf[low + 1]! - footKgf[low]!)) * loadCellKgf.step;
}

// The pedal's number for a table: a short hex text is its own value, anything else its FNV-1a hash (32 bits,
// over the UTF-16 code units).
export function tableIdOf(text: string): number {
  if (/^[0-9a-fA-F]{1,8}$/.test(text)) return parseInt(text, 16);
  let hash = 2166136261;
  for (let i = 0; i < text.length; i++) {
    hash ^= text.charCodeAt(i);
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash >>> 0;
}

export const MAX_TABLE_POINTS = 65;

export interface BuildOptions {
  // Number of table entries, 2 … 65.
  points?: number;
  // The sensor force (kg above the zero) measured with the foot off the pedal; the table's own rest force
  // when not given.
  restKg?: number;
  countsPerKg?: number;
}

// The pedal's foot-force table for a correction: `points` entries from the rest reading up to the
// correction's reach, never decreasing.
export function buildLinearization(table: BrakeCorrection, options: BuildOptions = {}): BrakeLinearization {
  const points = options.points ?? MAX_TABLE_POINTS;
  const restKg = options.restKg ?? table.rest.loadCellKgf;
  const counts = options.countsPerKg ?? COUNTS_PER_KG;
  if (!Number.isInteger(points) || points < 2 || points > MAX_TABLE_POINTS) throw new Error('points must be 2-65');
  const shift = table.rest.loadCellKgf - restKg;
  const startCounts = Math.round(restKg * counts);
  const span = (table.reach.loadCellMaxKgf - table.rest.loadCellKgf) * counts;
  const stepCounts = Math.max(1, Math.ceil(span / (points - 1)));
  const footCenti: number[] = [];
  for (let k = 0; k < points; k++) {
    const sensorKg = shift + (startCounts + k * stepCounts) / counts;
    const entry = Math.min(65535, Math.max(0, Math.round(footForce(table, sensorKg) * 100)));
    footCenti.push(k > 0 ? Math.max(entry, footCenti[k - 1]!) : entry);
  }
  return { enabled: true, startCounts, stepCounts, tableId: tableIdOf(table.tableId), footCenti };
}
