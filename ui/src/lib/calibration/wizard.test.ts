import { describe, expect, it } from 'vitest';

import type { StillResult } from './still';
import { baseMinimums, brakeRange, brakeSlackMinimum, isCustomName, shownBrakeForce, travelPercent, travelRange } from './wizard';

const still = (average: number, deviation = 0, extra: Partial<StillResult> = {}): StillResult => ({
  average, deviation, spread: 0, samples: 60, tooFew: false, still: true, ...extra,
});

describe('the wizard arithmetic', () => {
  it.each([
    { name: 'a peak far above the minimum, with deadzones', minimum: 9_000_000, peak: 10_000_000, deadzones: true, range: { offset: 9_025_000, scale: 950_000 } },
    { name: 'the same without deadzones', minimum: 9_000_000, peak: 10_000_000, deadzones: false, range: { offset: 9_000_000, scale: 1_000_000 } },
    { name: 'a peak 1000 counts or less above: the 1000-count floor, with deadzones', minimum: 9_000_000, peak: 9_000_400, deadzones: true, range: { offset: 9_000_025, scale: 950 } },
    { name: 'a peak below the minimum', minimum: 9_000_000, peak: 8_000_000, deadzones: false, range: { offset: 9_000_000, scale: 1000 } },
  ])('clutch and throttle: $name', ({ minimum, peak, deadzones, range }) => {
    expect(travelRange(minimum, peak, deadzones)).toEqual(range);
  });

  it('the brake has no deadzone and the same floor', () => {
    expect(brakeRange(8_900_000.6, 9_800_000)).toEqual({ offset: 8_900_001, scale: 899_999 });
    expect(brakeRange(8_900_000, 8_900_500)).toEqual({ offset: 8_900_000, scale: 1000 });
  });

  it('puts the brake minimum three deviations of the released pedal above the average', () => {
    const base = baseMinimums({ ch1: still(8_500_000.4), ch2: still(8_800_000, 120), ch3: still(9_100_000.6) });
    expect(base).toEqual({ minimums: { clutch: 8_500_000, brake: 8_800_360, throttle: 9_100_001, brakeDeviation: 120 } });
    // The slack is measured under a resting foot: moving is fine, and the released pedal's deviation counts.
    expect(brakeSlackMinimum(still(8_950_000, 5000, { still: false, spread: 40_000 }), 120)).toEqual({ minimum: 8_950_360 });
  });

  it('keeps the clutch at 0 when it was not measured, and names the first problem by channel', () => {
    expect(baseMinimums({ ch2: still(1), ch3: still(2) })).toMatchObject({ minimums: { clutch: 0 } });
    const moving = still(1, 0, { still: false, spread: 12_000 });
    const few = still(1, 0, { tooFew: true, still: false, samples: 3 });
    expect(baseMinimums({ ch1: still(1), ch2: few, ch3: moving })).toEqual({
      problem: 'Brake: The pedal sent too few readings. Check that it is connected, then try again.',
    });
    expect(baseMinimums({ ch2: still(1), ch3: moving })).toEqual({
      problem: 'Throttle: The reading moved by 1.14 kg while measuring (at most 1.00 kg is allowed). Keep the pedal still and try again.',
    });
    expect(brakeSlackMinimum(few, 0)).toEqual({ problem: 'The pedal sent too few readings. Check that it is connected, then try again.' });
  });

  it.each([
    { reading: 9_500_000, minimum: 9_000_000, peak: 10_000_000, percent: 50 },
    { reading: 8_000_000, minimum: 9_000_000, peak: 10_000_000, percent: 0 },
    { reading: 11_000_000, minimum: 9_000_000, peak: 10_000_000, percent: 100 },
    { reading: 9_500_000, minimum: 9_000_000, peak: 9_000_000, percent: 0 },
  ])('travel of $reading between $minimum and $peak is $percent %', ({ reading, minimum, peak, percent }) => {
    expect(travelPercent(reading, minimum, peak)).toBe(percent);
  });

  it('shows brake force in kg above the zero, never below 0, or in kgf never below the rest force', () => {
    expect(shownBrakeForce(8_000_000 + 10 * 10523, 8_000_000, null)).toBe('10.0 kg');
    expect(shownBrakeForce(7_000_000, 8_000_000, null)).toBe('0.0 kg');
    const conversion = { source: 'standardSetup' as const, restFootKgf: 4, footFromRaw: () => 2, rawFromFoot: () => 0 };
    expect(shownBrakeForce(9_000_000, 8_000_000, conversion)).toBe('4.0 kgf');
  });

  it.each([
    ['', false], ['  ', false], ['Preset 3', false], ['Profile 3', false], ['Rally', true], [' GT3 ', true], [undefined, false],
  ])('the stored name "%s" is a custom one: %s', (name, custom) => {
    expect(isCustomName(name)).toBe(custom);
  });
});
