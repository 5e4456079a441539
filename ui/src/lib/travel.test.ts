import { describe, expect, it } from 'vitest';

import { farEnough, forceAxis, heightOf, parseSavedPlots, throttleTravel } from './travel';

const ZERO = 8_000_000;
const C = 10523;

describe('plot coordinates', () => {
  it.each([
    { raw: 1_000_000, x: 0 },
    { raw: 4_000_000, x: 50 },
    { raw: 9_000_000, x: 100 },
    { raw: 500_000, x: 0 },
  ])('throttle $raw → $x %', ({ raw, x }) => {
    expect(throttleTravel(raw, 1_000_000, 6_000_000)).toBe(x);
  });

  it('spans the y axis from the start point force to the end point force', () => {
    const sensor = forceAxis(ZERO + 2 * C, 40 * C, ZERO, (kg) => kg);
    expect(sensor).toEqual({ bottom: 2, top: 42, labels: ['2.0', '12.0', '22.0', '32.0', '42.0'] });
    expect(heightOf(12, sensor, (kg) => kg)).toBe(25);
    // Foot force: twice the sensor plus 5 kgf.
    const foot = forceAxis(ZERO - 10 * C, 20 * C, ZERO, (kg) => 2 * kg + 5);
    expect(foot).toMatchObject({ bottom: 0, top: 25 });
    expect(heightOf(5, foot, (kg) => 2 * kg + 5)).toBe(60);
    expect(heightOf(5, forceAxis(ZERO, 0, ZERO, (kg) => kg), (kg) => kg)).toBe(0);
  });

  it.each([
    { last: undefined, point: { x: 0, yKg: 0 }, keep: true },
    { last: { x: 10, yKg: 2 }, point: { x: 10, yKg: 2.5 }, keep: false, why: 'exactly 0.5 away' },
    { last: { x: 10, yKg: 2 }, point: { x: 10.3, yKg: 2.41 }, keep: true },
    { last: { x: 10, yKg: 2 }, point: { x: 10, yKg: 2.2 }, keep: false },
  ])('a point $point after $last: kept $keep', ({ last, point, keep }) => {
    expect(farEnough(last, point)).toBe(keep);
  });
});

describe('saved overlays', () => {
  const plot = { name: 'Plot 1', color: '#3b82f6', points: [{ x: 1, yKg: 10 }], visible: true, countsPerKg: 10523 };
  it('keeps sound slots and drops the rest', () => {
    const text = JSON.stringify([plot, null, { ...plot, visible: 'yes' }, { ...plot, countsPerKg: 0 }, { ...plot, name: 'Plot 5' }]);
    const { slots, problem } = parseSavedPlots(text);
    expect(problem).toBeNull();
    expect(slots.map((slot) => slot?.name ?? null)).toEqual(['Plot 1', null, null, null, 'Plot 5']);
  });

  it('rescales an older plot to today\'s counts per kilogram', () => {
    const { slots } = parseSavedPlots(JSON.stringify([{ ...plot, countsPerKg: undefined }]));
    expect(slots[0]!.points[0]!.yKg).toBeCloseTo(17.24, 2);
    expect(slots[0]!.countsPerKg).toBe(10523);
  });

  it.each([
    { text: '[{"name":"a","color":"#fff","points":[{"x":1,"y":2}],"visible":true}]', problem: 'Old plot format detected. Clearing saved plots to adopt absolute kg structure.' },
    { text: '{not json', problem: 'Failed to parse saved plots from local storage.' },
    { text: null, problem: null },
  ])('$text: starts empty ($problem)', ({ text, problem }) => {
    const parsed = parseSavedPlots(text);
    expect(parsed.slots).toEqual([null, null, null, null, null]);
    expect(parsed.problem).toBe(problem);
  });
});
