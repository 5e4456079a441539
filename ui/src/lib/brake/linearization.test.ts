import { describe, expect, it } from 'vitest';

import type { BrakeLinearization } from '../../bridge';
import { footForceInput, isValidLinearization, rawAtFootForce, sameLinearization, tableFootForce } from './linearization';

const ZERO = 8_000_000;
// From 1000 counts above the zero, every 2000 counts: 10, 20, 40, 40, 50 kgf.
const table: BrakeLinearization = { enabled: true, startCounts: 1000, stepCounts: 2000, tableId: 7, footCenti: [1000, 2000, 4000, 4000, 5000] };
const F = 65536;

describe('validity and equality', () => {
  it.each([
    { name: 'the table', change: {}, valid: true },
    { name: 'one entry', change: { footCenti: [1000] }, valid: false },
    { name: '66 entries', change: { footCenti: Array.from({ length: 66 }, (_, i) => i) }, valid: false },
    { name: 'a decreasing entry', change: { footCenti: [1000, 2000, 1999] }, valid: false },
    { name: 'an entry above 65535', change: { footCenti: [1000, 65536] }, valid: false },
    { name: 'a step of 0', change: { stepCounts: 0 }, valid: false },
    { name: 'a negative start within range', change: { startCounts: -16777215 }, valid: true },
    { name: 'a start beyond the sensor', change: { startCounts: 16777216 }, valid: false },
    { name: 'a fractional step', change: { stepCounts: 1.5 }, valid: false },
  ])('$name: $valid', ({ change, valid }) => {
    expect(isValidLinearization({ ...table, ...change })).toBe(valid);
  });

  it.each([
    { change: {}, same: true },
    { change: { enabled: false }, same: false },
    { change: { tableId: 8 }, same: false },
    { change: { footCenti: [1000, 2000, 4000, 4000] }, same: false },
    { change: { footCenti: [1000, 2000, 4000, 4000, 5001] }, same: false },
  ])('equality with $change: $same', ({ change, same }) => {
    expect(sameLinearization(table, { ...table, ...change })).toBe(same);
  });
});

describe("the pedal's foot force", () => {
  it.each([
    { above: 0, force: 1000 * F, why: 'below the table start' },
    { above: 1000, force: 1000 * F, why: 'at the table start' },
    { above: 2000, force: 1500 * F, why: 'half way into the first step' },
    { above: 1001, force: 1000 * F + Math.floor((1000 * F) / 2000), why: 'one count in, rounded down' },
    { above: 6000, force: 4000 * F, why: 'inside the flat segment' },
    { above: 9000, force: 5000 * F, why: 'at the last entry' },
    { above: 99_000, force: 5000 * F, why: 'beyond the table' },
  ])('$above counts above the zero → $force ($why)', ({ above, force }) => {
    expect(tableFootForce(ZERO + above, table, ZERO)).toBe(force);
  });

  it('stays exact where the product passes 2^53', () => {
    const steep: BrakeLinearization = { ...table, startCounts: 0, stepCounts: 16_000_000, footCenti: [0, 65535] };
    const d = 15_999_999;
    const exact = (65535n * 65536n * BigInt(d)) / 16_000_000n;
    expect(tableFootForce(ZERO + d, steep, ZERO)).toBe(Number(exact));
  });

  it.each([
    { kgf: 5, above: 1000 },
    { kgf: 15, above: 2000 },
    { kgf: 40, above: 5000, why: 'the first point of a flat segment' },
    { kgf: 45, above: 8000 },
    { kgf: 60, above: 9000 },
  ])('the raw reading for $kgf kgf is $above counts above the zero', ({ kgf, above }) => {
    expect(rawAtFootForce(kgf, table, ZERO)).toBe(ZERO + above);
  });
});

describe('the foot-force input', () => {
  const input = (above: number, offsetAbove: number, scale: number, t = table) => footForceInput(ZERO + above, ZERO + offsetAbove, scale, t, ZERO);
  it.each([
    { name: 'no scale', above: 5000, offset: 1000, scale: 0, value: 0 },
    { name: 'below the start point', above: 999, offset: 1000, scale: 8000, value: 0 },
    { name: 'at the start point', above: 1000, offset: 1000, scale: 8000, value: 0 },
    // Forces 10 → 50 kgf over the range; 2000 counts in is 20 kgf: a quarter.
    { name: 'by foot force, not by counts', above: 3000, offset: 1000, scale: 8000, value: Math.floor((1000 * 65535) / 4000) },
    { name: 'at the end point', above: 9000, offset: 1000, scale: 8000, value: 65535 },
    { name: 'beyond the end point, clamped', above: 20_000, offset: 1000, scale: 8000, value: 65535 },
  ])('$name → $value', ({ above, offset, scale, value }) => {
    expect(input(above, offset, scale)).toBe(value);
  });

  it('reads a saturated converter as released', () => {
    expect(footForceInput(16_609_442, ZERO, 8000, table, ZERO)).toBe(0);
    expect(footForceInput(16_609_441, 16_600_000, 8000, table, 16_590_000)).toBe(65535);
  });

  it('falls back to the straight sensor input where the table is flat over the range', () => {
    // 5000 … 7000 counts above the zero is the flat 40 kgf segment.
    expect(input(6000, 5000, 2000)).toBe(Math.floor((1000 * 65535) / 2000));
    expect(input(9000, 5000, 2000)).toBe(65535);
  });
});
