import { describe, expect, it } from 'vitest';

import {
  brakeRowLabel,
  committedField,
  fieldText,
  rangeBar,
  repeatSteps,
  scaleForMax,
  stepDistance,
  steppedRange,
  typedNumber,
  type BrakeUnits,
} from './fields';
import type { BrakeForceConversion } from './forceConversion';

const zero = 8_000_000;
const kg: BrakeUnits = { zero, zeroMeasured: true, conversion: null };
// Foot force is twice the sensor force above a rest of 5 kgf at the zero.
const doubling: BrakeForceConversion = {
  source: 'standardSetup',
  restFootKgf: 5,
  footFromRaw: (raw) => 5 + (2 * (raw - zero)) / 10523,
  rawFromFoot: (foot) => Math.round(zero + ((foot - 5) / 2) * 10523),
};
const kgf: BrakeUnits = { zero, zeroMeasured: true, conversion: doubling };

describe('field units', () => {
  it.each([
    { raw: 8_000_000, brake: null, text: '0' },
    { raw: 10_500_125, brake: null, text: '10001' },
    { raw: 7_999_000, brake: null, text: '-4' },
    { raw: 8_105_230, brake: kg, text: '10.0' },
    { raw: 7_989_477, brake: kg, text: '-1.0' },
    { raw: 8_052_615, brake: kgf, text: '15.0' },
  ])('shows raw $raw as "$text"', ({ raw, brake, text }) => {
    expect(fieldText(raw, brake)).toBe(text);
  });

  it.each([
    { text: '12', value: 12 },
    { text: ' 12.5 kg', value: 12.5 },
    { text: '-3', value: -3 },
    { text: '.5', value: 0.5 },
    { text: '1e9', value: 1 },
    { text: 'abc', value: null },
    { text: '', value: null },
    { text: '-', value: null },
  ])('reads "$text" as $value', ({ text, value }) => {
    expect(typedNumber(text)).toBe(value);
  });

  it.each([
    { units: { ...kg, zeroMeasured: false }, start: 'Min Force (≈ kg)', end: 'Max Force (≈ kg)' },
    { units: kg, start: 'Min Force (kg)', end: 'Max Force (kg)' },
    { units: { ...kgf, zeroMeasured: false }, start: 'Min Force (≈ kgf)', end: 'Max Force (≈ kgf)' },
  ])('labels the brake rows $start', ({ units, start, end }) => {
    expect([brakeRowLabel('start', units), brakeRowLabel('end', units)]).toEqual([start, end]);
  });
});

describe('committing a field', () => {
  const range = { offset: 9_000_000, scale: 1_000_000 };
  it.each([
    { name: 'a new start keeps the end', point: 'start', text: '4100', brake: null, after: { offset: 9_025_000, scale: 975_000 } },
    { name: 'a start above the end stops just below it', point: 'start', text: '9000', brake: null, after: { offset: 9_999_999, scale: 1 } },
    { name: 'a start below 0 stops at 0', point: 'start', text: '-40000', brake: null, after: { offset: 0, scale: 10_000_000 } },
    { name: 'an end below the start stops just above it', point: 'end', text: '1', brake: null, after: { offset: 9_000_000, scale: 1 } },
    { name: 'an end past the display window stops at 13,000,000', point: 'end', text: '99999', brake: null, after: { offset: 9_000_000, scale: 4_000_000 } },
    { name: 'text without a number keeps the value', point: 'end', text: 'abc', brake: null, after: range },
    { name: 'the brake end in kg', point: 'end', text: '150', brake: kg, after: { offset: 9_000_000, scale: 578_450 } },
    { name: 'the brake end in kgf through the conversion', point: 'end', text: '405', brake: kgf, after: { offset: 9_000_000, scale: 1_104_600 } },
  ] as const)('$name', ({ point, text, brake, after }) => {
    expect(committedField(range, point, text, brake)).toEqual(after);
  });

  it('keeps the raw value when the text is what the field showed, though it is rounded', () => {
    const odd = { offset: 8_100_001, scale: 1_000_003 };
    expect(committedField(odd, 'start', fieldText(odd.offset, kg), kg)).toBe(odd);
  });
});

describe('minus and plus', () => {
  it.each([
    [1, 1], [10, 1], [11, 2], [20, 2], [21, 5], [30, 5], [31, 15], [40, 15], [41, 50], [200, 50],
  ])('the repeat number %i moves %i steps', (n, steps) => {
    expect(repeatSteps(n)).toBe(steps);
  });

  it.each([
    { name: 'clutch and throttle: 250 counts a step', point: 9_000_000, steps: -3, brake: null, distance: -750 },
    { name: 'brake in kg: 0.1 kg of sensor force a step', point: 9_000_000, steps: 2, brake: kg, distance: 2105 },
    { name: 'brake in kgf above the rest force: 0.1 kgf of foot force', point: 8_100_000, steps: 2, brake: kgf, distance: 1052 },
    { name: 'brake at the rest force: the sensor step', point: zero, steps: 1, brake: kgf, distance: 1052 },
  ])('$name', ({ point, steps, brake, distance }) => {
    expect(stepDistance(point, steps, brake)).toBeCloseTo(distance, -1);
  });

  it('clamps a step as a typed value', () => {
    expect(steppedRange({ offset: 9_000_000, scale: 100 }, 'start', 1, null)).toEqual({ offset: 9_000_099, scale: 1 });
  });
});

describe('Set Max and the range bar', () => {
  it('puts the end at the reading, at least 100 counts above the start', () => {
    expect(scaleForMax({ offset: 9_000_000, scale: 5 }, 9_500_000)).toBe(500_000);
    expect(scaleForMax({ offset: 9_000_000, scale: 5 }, 8_000_000)).toBe(100);
  });

  it.each([
    { range: { offset: 9_000_000, scale: 2_000_000 }, reading: 10_000_000, bar: { bandFrom: 20, bandTo: 60, marker: 40, inside: true } },
    { range: { offset: 12_000_000, scale: -3_000_000 }, reading: 8_500_000, bar: { bandFrom: 20, bandTo: 80, marker: 10, inside: false } },
    { range: { offset: 7_000_000, scale: 9_000_000 }, reading: 14_000_000, bar: { bandFrom: 0, bandTo: 100, marker: 100, inside: true } },
  ])('places band and marker for $range.offset + $range.scale at $reading', ({ range, reading, bar }) => {
    expect(rangeBar(range, reading)).toEqual(bar);
  });
});
