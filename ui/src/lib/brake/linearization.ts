// The pedal's foot-force table ("foot force mode"), worked out as the pedal's firmware does it: in whole
// counts and 1/65536 of the table's unit (hundredths of a kilogram-force).
import type { BrakeLinearization } from '../../bridge';
import { MAX_TABLE_POINTS } from './correction';

const MAX_COUNTS = 16777215;
// Readings from here up are the converter at its end stop, not force.
export const SATURATED_READING = 16609442;
export const MAX_INPUT = 65535;
const FRACTION = 65536;

export function isValidLinearization(table: BrakeLinearization): boolean {
  const { footCenti, startCounts, stepCounts } = table;
  return (
    footCenti.length >= 2 && footCenti.length <= MAX_TABLE_POINTS &&
    Number.isInteger(startCounts) && Math.abs(startCounts) <= MAX_COUNTS &&
    Number.isInteger(stepCounts) && stepCounts >= 1 && stepCounts <= MAX_COUNTS &&
    footCenti.every((entry, i) => Number.isInteger(entry) && entry >= 0 && entry <= 65535 && (i === 0 || entry >= footCenti[i - 1]!))
  );
}

// Whether the pedal kept what was written (all five fields; validity plays no part).
export function sameLinearization(a: BrakeLinearization, b: BrakeLinearization): boolean {
  return (
    a.enabled === b.enabled && a.startCounts === b.startCounts && a.stepCounts === b.stepCounts && a.tableId === b.tableId &&
    a.footCenti.length === b.footCenti.length && a.footCenti.every((entry, i) => entry === b.footCenti[i])
  );
}

// `a × b / c` rounded down, exact also where the product passes 2^53.
function mulDivFloor(a: number, b: number, c: number): number {
  const product = a * b;
  if (Math.abs(product) <= Number.MAX_SAFE_INTEGER) return Math.floor(product / c);
  const big = BigInt(a) * BigInt(b);
  const quotient = big / BigInt(c);
  // BigInt division truncates toward zero.
  return Number(big < 0n && quotient * BigInt(c) !== big ? quotient - 1n : quotient);
}

// Foot force of a raw reading in 1/65536 of a hundredth of a kilogram-force.
export function tableFootForce(raw: number, table: BrakeLinearization, zero: number): number {
  const { footCenti, stepCounts } = table;
  const last = footCenti.length - 1;
  const distance = raw - zero - table.startCounts;
  if (distance <= 0) return footCenti[0]! * FRACTION;
  const index = Math.floor(distance / stepCounts);
  if (index >= last) return footCenti[last]! * FRACTION;
  return footCenti[index]! * FRACTION + mulDivFloor((footCenti[index + 1]! - footCenti[index]!) * FRACTION, distance - index * stepCounts, stepCounts);
}

export const footKgfOf = (raw: number, table: BrakeLinearization, zero: number) => tableFootForce(raw, table, zero) / (FRACTION * 100);

// The raw reading at which the table reaches a foot force (kgf).
export function rawAtFootForce(footKgf: number, table: BrakeLinearization, zero: number): number {
  const { footCenti, startCounts, stepCounts } = table;
  const centi = footKgf * 100;
  const last = footCenti.length - 1;
  if (last < 1 || centi <= footCenti[0]!) return zero + startCounts;
  if (centi >= footCenti[last]!) return zero + startCounts + last * stepCounts;
  let k = 0;
  while (footCenti[k + 1]! < centi) k++;
  const rise = footCenti[k + 1]! - footCenti[k]!;
  const within = rise > 0 ? (centi - footCenti[k]!) / rise : 0;
  return Math.round(zero + startCounts + (k + within) * stepCounts);
}

// The brake's input (0 … 65535) while foot force mode is on: the foot force between the start point (offset)
// and the end point (offset + scale) instead of the sensor's reading. Where the table gives no rise over that
// range, the sensor's straight input.
export function footForceInput(raw: number, offset: number, scale: number, table: BrakeLinearization, zero: number): number {
  if (scale <= 0 || raw < offset || raw >= SATURATED_READING) return 0;
  const force = (reading: number) => tableFootForce(reading, table, zero);
  const atStart = force(offset);
  const atEnd = force(offset + scale);
  if (atEnd <= atStart) return Math.min(MAX_INPUT, Math.floor(((raw - offset) * MAX_INPUT) / scale));
  return Math.min(MAX_INPUT, Math.max(0, Math.floor(((force(raw) - atStart) * MAX_INPUT) / (atEnd - atStart))));
}
