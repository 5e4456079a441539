import { describe, expect, test } from 'vitest';

import { checkPreload, measuredPreload, preloadLimits, preloadToUse } from './preload';

const ZERO = 8_400_000;
const at = (kg: number) => ZERO + kg * 10523;

describe('the preload measured from the sensor at rest', () => {
  test.each([
    { name: 'the rest force as the model says', average: at(2), rest: 2, setup: 60, preload: 60 },
    { name: 'half the rest force', average: at(1), rest: 2, setup: 60, preload: 30 },
    { name: 'one and a half times', average: at(3), rest: 2, setup: 80, preload: 120 },
    { name: 'noise just below the zero counts as nothing', average: at(-0.15), rest: 2, setup: 60, preload: 0 },
    { name: 'exactly the noise limit still counts as nothing', average: at(-0.2), rest: 2, setup: 60, preload: 0 },
  ])('$name', ({ average, rest, setup, preload }) => {
    const result = measuredPreload({ average, zero: ZERO, restSensorKg: rest, setupPreloadN: setup });
    expect(result.kind).toBe('measured');
    if (result.kind === 'measured') {
      expect(result.preloadN).toBeCloseTo(preload, 9);
      expect(result.sensorKg).toBeGreaterThanOrEqual(0);
    }
  });

  test.each([
    { name: 'the preload slider at 0', rest: 2, setup: 0, average: at(2), kind: 'impossible' },
    { name: 'no rest force in the model', rest: 0, setup: 60, average: at(2), kind: 'impossible' },
    // Nothing to scale by, whatever the sensor reads.
    { name: 'the slider at 0 and a reading below the zero', rest: 2, setup: 0, average: at(-3), kind: 'impossible' },
    { name: 'clearly below the zero', rest: 2, setup: 60, average: at(-0.25), kind: 'negative' },
  ])('$name: $kind', ({ rest, setup, average, kind }) => {
    expect(measuredPreload({ average, zero: ZERO, restSensorKg: rest, setupPreloadN: setup }).kind).toBe(kind);
  });
});

describe('checking a measured preload', () => {
  const slider = { min: 0, max: 300 };

  test.each([
    { summary: { minMeasuredPreloadN: 31.2, minPreloadN: 40 }, min: 31.2 },
    { summary: { minPreloadN: 40 }, min: 40 },
    { summary: { minMeasuredPreloadN: 'x' }, min: 0 },
    { summary: null, min: 0 },
  ])('the lowest preload from $summary is $min', ({ summary, min }) => {
    expect(preloadLimits(summary, slider)).toEqual({ min, max: 300 });
  });

  test.each([
    { preload: 120, kind: 'fine', use: 120 },
    { preload: 300, kind: 'fine', use: 300 },
    { preload: 31.2, kind: 'fine', use: 31.2 },
    { preload: 20, kind: 'tooLow', use: 31.2 },
    { preload: 300.4, kind: 'tooHigh', use: undefined },
  ])('$preload N is $kind', ({ preload, kind, use }) => {
    const check = checkPreload(preload, { min: 31.2, max: 300 });
    expect(check.kind).toBe(kind);
    expect('use' in check ? check.use : undefined).toBe(use);
  });

  test('the texts name the limits', () => {
    expect(checkPreload(20, { min: 31.25, max: 300 })).toMatchObject({
      text: 'That is less than the 31.3 N this leverage and tie-rod allow, even allowing for build tolerances, so it will be set to 31.3 N. Check that they match your pedal.',
    });
    expect(checkPreload(301, { min: 0, max: 300 })).toMatchObject({
      text: 'That is more than the 300 N the preload can be set to. Check that the zero point was measured with the spring assembly removed.',
    });
  });
});

test.each([
  { check: { kind: 'fine', use: 74.96 }, value: 75 },
  { check: { kind: 'fine', use: 62.34 }, value: 62.3 },
  // Raised to the minimum: never rounded back below it.
  { check: { kind: 'tooLow', use: 31.21, text: '' }, value: 31.3 },
  { check: { kind: 'tooLow', use: 31.2, text: '' }, value: 31.2 },
  { check: { kind: 'fine', use: 300.04 }, value: 300 },
] as const)('"Use it" with $check.use N sets $value N', ({ check, value }) => {
  expect(preloadToUse(check, { min: 0, max: 300 })).toBe(value);
});
