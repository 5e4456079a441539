import { describe, expect, test } from 'vitest';

import type { BrakeCorrection } from '../brake/correction';
import { channelInput, liveBrakeTravel, liveFootForce, liveTravelFromInput, travelGradient } from './live';

describe('throttle and clutch follow their input', () => {
  test.each([
    { name: 'half way', reading: 9_000_000, offset: 8_000_000, scale: 2_000_000, input: 0.5 },
    { name: 'no scale', reading: 9_000_000, offset: 8_000_000, scale: 0, input: 0 },
    { name: 'a negative scale', reading: 9_000_000, offset: 8_000_000, scale: -5, input: 0 },
    { name: 'below the start point', reading: 7_999_999, offset: 8_000_000, scale: 2_000_000, input: 0 },
    { name: 'past the end point', reading: 11_000_000, offset: 8_000_000, scale: 2_000_000, input: 1 },
    { name: 'just below the ceiling', reading: 16_609_441, offset: 8_000_000, scale: 10_000_000, input: 0.8609441 },
    { name: 'at the ceiling (no sensor)', reading: 16_609_442, offset: 8_000_000, scale: 2_000_000, input: 0 },
  ])('$name: $input', ({ reading, offset, scale, input }) => {
    expect(channelInput(reading, offset, scale)).toBeCloseTo(input, 9);
  });

  test.each([
    { endStop: 18, travel: 9 },
    { endStop: 'x', travel: 0 },
    { endStop: -3, travel: 0 },
  ])('half way to an end-stop of $endStop is $travel°', ({ endStop, travel }) => {
    expect(liveTravelFromInput(9_000_000, 8_000_000, 2_000_000, endStop)).toBe(travel);
  });
});

describe('the brake follows the foot force', () => {
  const correction: BrakeCorrection = {
    modelVersion: 'm',
    tableId: 'ab',
    config: {},
    loadCellKgf: { start: 0, step: 10 },
    footKgf: [10, 30, 70],
    reach: { loadCellMaxKgf: 20, footMaxKgf: 70 },
    suggestedRange: { zeroFootKgf: 12, fullFootKgf: 60 },
    rest: { loadCellKgf: 5, footKgf: 20 },
  };
  const sweep = [
    { travelDeg: 0, footKgf: 20 },
    { travelDeg: 10, footKgf: 30 },
    { travelDeg: 20, footKgf: 70 },
  ];
  const ZERO = 8_000_000;
  const kg = (sensorKg: number) => ZERO + sensorKg * 10523;

  test.each([
    { name: 'at rest, zero taken without the springs', reading: kg(5), tared: false, foot: 20, travel: 0 },
    { name: 'at the zero, zero taken at rest', reading: kg(0), tared: true, foot: 20, travel: 0 },
    { name: 'between two frames', reading: kg(12.5), tared: false, foot: 40, travel: 12.5 },
    { name: 'below the first frame', reading: kg(1), tared: false, foot: 12, travel: 0 },
    { name: 'beyond the table and the sweep', reading: kg(40), tared: false, foot: 70, travel: 20 },
  ])('$name', ({ reading, tared, foot, travel }) => {
    const live = { correction, taredAtRest: tared };
    expect(liveFootForce(reading, ZERO, live)).toBeCloseTo(foot, 6);
    expect(liveBrakeTravel(reading, ZERO, live, sweep)).toBeCloseTo(travel, 6);
  });

  test('no sweep yet, no travel', () => expect(liveBrakeTravel(kg(5), ZERO, { correction, taredAtRest: false }, [])).toBeNull());
});

test('the travel slider shows the answer\'s zones as colour bands', () => {
  const colours = { safe: 'g', danger: 'r', beyond: 'b' };
  const zones = [
    { fromDeg: 0, toDeg: 10, zone: 'safe' },
    { fromDeg: 10, toDeg: 15, zone: 'danger' },
    { fromDeg: 15, toDeg: 20, zone: 'beyond' },
    { fromDeg: 20, toDeg: 30, zone: 'unknown' },
  ];
  expect(travelGradient(zones, 20, colours)).toBe('linear-gradient(to right, g 0.00% 50.00%, r 50.00% 75.00%, b 75.00% 100.00%)');
  expect(travelGradient(null, 20, colours)).toBeNull();
  expect(travelGradient([], 20, colours)).toBeNull();
});
