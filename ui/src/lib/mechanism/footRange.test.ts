import { describe, expect, it } from 'vitest';

import type { BrakeCorrection } from '../brake/correction';
import {
  autoMinTip,
  copyClampText,
  copyRange,
  footAtRaw,
  footRange,
  forceAtPosition,
  forceFromPosition,
  keyStep,
  legacyCorrection,
  outputAt,
  padGapForce,
  positionOfForce,
  readStartSetting,
  sendPoints,
} from './footRange';
import type { Frame, SolveAnswer } from './types';

// Sensor 2, 4, 6, 8 kg → foot 10, 20, 40, 50 kgf; 2 kg on the sensor (10 kgf) at rest.
const table: BrakeCorrection = {
  modelVersion: 'm1',
  tableId: '1a2b',
  config: {},
  loadCellKgf: { start: 2, step: 2 },
  footKgf: [10, 20, 40, 50],
  reach: { loadCellMaxKgf: 8, footMaxKgf: 50 },
  suggestedRange: { zeroFootKgf: 12, fullFootKgf: 45 },
  rest: { loadCellKgf: 2, footKgf: 10 },
};
const ZERO = 8_000_000;

describe('the logarithmic range slider', () => {
  it.each([
    { position: 0, force: 1 },
    { position: 500, force: Math.sqrt(199) },
    { position: 1000, force: 199 },
    { position: -20, force: 1 },
    { position: 1200, force: 199 },
  ])('position $position is $force kgf on a 1 … 199 scale', ({ position, force }) => {
    expect(forceAtPosition(position, 199)).toBeCloseTo(force, 9);
  });

  it.each([1.5, 5, 37.2, 120, 198])('%f kgf goes to a position and back unchanged', (force) => {
    expect(forceAtPosition(positionOfForce(force, 199), 199)).toBeCloseTo(force, 9);
  });

  it.each([
    { force: 0, position: 0 },
    { force: 1, position: 0 },
    { force: 199, position: 1000 },
    { force: 400, position: 1000 },
  ])('$force kgf sits at position $position (ends)', ({ force, position }) => {
    expect(positionOfForce(force, 199)).toBe(position);
  });

  it('a dragged handle lands on its grid and within its bounds', () => {
    expect(forceFromPosition(1000, 199, 1, 5, 199)).toBe(199);
    expect(forceFromPosition(0, 199, 1, 5, 199)).toBe(5);
    expect(forceFromPosition(500, 199, 1, 5, 199)).toBe(14);
    expect(forceFromPosition(500, 199, 0.1, 0, 100)).toBe(14.1);
  });

  it.each([
    { why: 'low on the scale a position is grams: one tenth', value: 2, direction: 1 as const, unit: 0.1, next: 2.1 },
    { why: 'downwards likewise', value: 2, direction: -1 as const, unit: 0.1, next: 1.9 },
    { why: 'whole kgf near the bottom: one kgf', value: 6, direction: 1 as const, unit: 1, next: 7 },
    { why: 'the top handle stops at its maximum', value: 199, direction: 1 as const, unit: 1, next: 199 },
    { why: 'the start stops at 0', value: 0, direction: -1 as const, unit: 0.1, next: 0 },
  ])('a key press: $why', ({ value, direction, unit, next }) => {
    expect(keyStep(value, direction, 199, unit, 0, 199)).toBe(next);
  });

  it('near the top a key press moves one position, more than one grid unit', () => {
    // One position at 190 kgf is 190 × (199^(1/1000) - 1) ≈ 1.0 kgf; in tenths that is ten units.
    const next = keyStep(190, 1, 199, 0.1, 0, 199);
    expect(next).toBeCloseTo(191, 0);
    expect(next).toBeGreaterThan(190.1);
  });

  it.each([
    { text: null, setting: 'auto' },
    { text: 'auto', setting: 'auto' },
    { text: '3.5', setting: 3.5 },
    { text: '0', setting: 0 },
    { text: '-1', setting: 'auto' },
    { text: 'abc', setting: 'auto' },
    { text: '', setting: 'auto' },
  ])('the stored start $text reads as $setting', ({ text, setting }) => {
    expect(readStartSetting(text)).toBe(setting);
  });
});

describe('the start and 100 % forces', () => {
  const base = { maxFoot: 120, restFootKgf: 10, padGapKgf: null, reachFootKgf: 150 };
  it.each([
    { why: 'auto at the pad gap', inputs: { ...base, setting: 'auto' as const, padGapKgf: 14.2 }, start: 14.2, full: 120 },
    { why: 'auto without a pad gap: half a kgf above rest', inputs: { ...base, setting: 'auto' as const }, start: 10.5, full: 120 },
    { why: 'a number above rest', inputs: { ...base, setting: 22 }, start: 22, full: 120 },
    { why: 'never below the rest force', inputs: { ...base, setting: 3 }, start: 10, full: 120 },
    { why: 'topped out by the reach', inputs: { ...base, setting: 22, reachFootKgf: 80 }, start: 22, full: 80 },
    { why: 'no correction: maxFoot', inputs: { ...base, setting: 22, reachFootKgf: null }, start: 22, full: 120 },
  ])('$why', ({ inputs, start, full }) => {
    const range = footRange(inputs);
    expect([range.startKgf, range.fullKgf, range.problem]).toEqual([start, full, null]);
  });

  it('says when the setup tops out and when 100 % is above the rating', () => {
    expect(footRange({ ...base, setting: 'auto', maxFoot: 199, reachFootKgf: 180 })).toMatchObject({ topsOut: true, aboveRated: true, fullKgf: 180 });
    expect(footRange({ ...base, setting: 'auto', maxFoot: 150, reachFootKgf: 190 })).toMatchObject({ topsOut: false, aboveRated: false });
  });

  it('a rest force at or past 100 % and a start at or past 100 % are problems', () => {
    expect(footRange({ ...base, setting: 'auto', maxFoot: 8 }).problem).toMatch(/^Your brake already needs 10\.0 kgf at rest/);
    expect(footRange({ ...base, setting: 40, maxFoot: 30 }).problem).toMatch(/^The brake starts above its 100 % point: 40\.0 kgf/);
  });

  it.each([
    { padGap: 14.23, fitted: true, tip: 'Where the pad gap closes: 14.2 kgf' },
    { padGap: null, fitted: true, tip: "0.5 kgf above rest (the pad gap doesn't close)" },
    { padGap: null, fitted: false, tip: '0.5 kgf above rest (no pad gap stage)' },
  ])('Auto min tip: $tip', ({ padGap, fitted, tip }) => {
    expect(autoMinTip(padGap, fitted)).toBe(tip);
  });

  const sweep: Frame[] = [
    { travelDeg: 0, footKgf: 5 },
    { travelDeg: 4, footKgf: 9 },
    { travelDeg: 8, footKgf: 25 },
  ];
  const answer = (ptdEndDeg: unknown, limitDeg = 8) => ({ config: {}, frames: sweep, summary: { ptdEndDeg }, travel: { limitDeg } }) as SolveAnswer;
  it.each([
    { why: 'between frames', config: { ptd: true }, answer: answer(6), force: 17 },
    { why: 'stage removed', config: { ptd: false }, answer: answer(6), force: null },
    { why: 'closes beyond the travel', config: { ptd: true }, answer: answer(9), force: null },
    { why: 'no closing travel', config: { ptd: true }, answer: answer(null), force: null },
    { why: 'no sweep yet', config: { ptd: true }, answer: null, force: null },
  ])('the pad-gap force: $why', ({ config, answer: given, force }) => {
    expect(padGapForce(config, given, sweep)).toBe(force);
  });
});

describe('Send and Copy', () => {
  it('turns the range into the sensor points of the profile', () => {
    // 15 kgf ↔ 3 kg, 45 kgf ↔ 7 kg on the sensor.
    expect(sendPoints(table, ZERO, false, 15, 45)).toEqual({ offset: ZERO + 3 * 10523, scale: 4 * 10523 });
    // A zero measured with the springs fitted already reads the rest force (2 kg).
    expect(sendPoints(table, ZERO, true, 15, 45)).toEqual({ offset: ZERO + 1 * 10523, scale: 4 * 10523 });
  });

  it('rounds each end on its own, so the scale is the difference of rounded points', () => {
    const points = sendPoints(table, 8_000_000.4, false, 12.345, 33.333);
    const end = Math.round(8_000_000.4 + (2 + (1 + (33.333 - 20) / 20) * 2) * 10523);
    expect(points.offset + points.scale).toBe(end);
  });

  it('reads sent points back as the same foot forces', () => {
    const points = sendPoints(table, ZERO, false, 15, 45);
    expect(footAtRaw(table, ZERO, false, points.offset)).toBeCloseTo(15, 3);
    expect(footAtRaw(table, ZERO, false, points.offset + points.scale)).toBeCloseTo(45, 3);
  });

  it.each([
    { why: 'inside 5 … 199', zero: 12.3456, full: 88.4, copied: { start: 12.35, maxFoot: 88, clampedFrom: null } },
    { why: 'beyond 199', zero: 20, full: 230, copied: { start: 20, maxFoot: 199, clampedFrom: 230 } },
    { why: 'below 5', zero: 0.5, full: 3.2, copied: { start: 0.5, maxFoot: 5, clampedFrom: 3.2 } },
    { why: 'rounds to 199 itself', zero: 1, full: 199.4, copied: { start: 1, maxFoot: 199, clampedFrom: null } },
  ])('copies a profile $why', ({ zero, full, copied }) => {
    expect(copyRange(zero, full)).toEqual(copied);
  });

  it('says what it clamped', () => {
    expect(copyClampText('Profile 1', 230, 199)).toBe("Profile 1 reaches 100 % at 230 kgf, outside Foot force range's 5-199 kgf: set to 199.");
  });
});

describe('the brake output for a foot force', () => {
  it.each([
    { foot: 15, mode: true, output: 0 },
    { foot: 30, mode: true, output: 0.5 },
    { foot: 60, mode: true, output: 1 },
    // Following the sensor: 15 kgf is 3 kg, 45 kgf 7 kg, 30 kgf 5 kg: half way in sensor force too here …
    { foot: 30, mode: false, output: 0.5 },
    // … but 20 kgf (4 kg) is a quarter of the way in sensor force and a sixth in foot force.
    { foot: 20, mode: false, output: 0.25 },
    { foot: 20, mode: true, output: 1 / 6 },
  ])('$foot kgf with foot force mode $mode → $output', ({ foot, mode, output }) => {
    expect(outputAt(table, 15, 45, foot, mode)).toBeCloseTo(output, 9);
  });
});

describe('the correction kept by earlier versions', () => {
  it.each([
    { why: 'with its range', stored: { correction: table, range: { zeroFootKgf: 11, fullFootKgf: 44 }, taredAtRest: true, savedAt: 'x' }, read: { correction: table, taredAtRest: true, range: { startKgf: 11, fullKgf: 44 } } },
    { why: 'without a range: the suggested one', stored: { correction: table, savedAt: 'x' }, read: { correction: table, taredAtRest: false, range: { startKgf: 12, fullKgf: 45 } } },
    { why: 'a range of text: the suggested one', stored: { correction: table, range: { zeroFootKgf: '11', fullFootKgf: 44 } }, read: { correction: table, taredAtRest: false, range: { startKgf: 12, fullKgf: 45 } } },
    { why: 'not a correction', stored: { correction: { ...table, footKgf: [3] } }, read: null },
    { why: 'nothing stored', stored: null, read: null },
    { why: 'not an object', stored: 'x', read: null },
  ])('$why', ({ stored, read }) => {
    expect(legacyCorrection(stored)).toEqual(read);
  });
});
