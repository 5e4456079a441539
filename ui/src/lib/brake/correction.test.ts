import { describe, expect, it } from 'vitest';

import { buildLinearization, footForce, isBrakeCorrection, sensorForce, tableIdOf, type BrakeCorrection } from './correction';

// Sensor force 2, 4, 6, 8 kg give foot force 10, 20, 40, 50 kgf; 1.5 kg on the sensor at rest.
const table: BrakeCorrection = {
  modelVersion: 'vkt-mech-1.0',
  tableId: '1a2b',
  config: { BJ: 2.5 },
  loadCellKgf: { start: 2, step: 2 },
  footKgf: [10, 20, 40, 50],
  reach: { loadCellMaxKgf: 8, footMaxKgf: 50 },
  suggestedRange: { zeroFootKgf: 12, fullFootKgf: 45 },
  rest: { loadCellKgf: 2, footKgf: 10 },
};

describe('foot force from a correction', () => {
  it.each([
    { sensorKg: 0, foot: 10, why: 'below the table: its first entry' },
    { sensorKg: 2, foot: 10, why: 'at entry 0' },
    { sensorKg: 3, foot: 15, why: 'half way to entry 1' },
    { sensorKg: 5.5, foot: 35, why: 'three quarters into the steep segment' },
    { sensorKg: 8, foot: 50, why: 'at the last entry' },
    { sensorKg: 30, foot: 50, why: 'beyond the table: its last entry' },
  ])('$sensorKg kg → $foot kgf ($why)', ({ sensorKg, foot }) => {
    expect(footForce(table, sensorKg)).toBeCloseTo(foot, 9);
  });

  it.each([
    { foot: 5, sensorKg: 2 },
    { foot: 10, sensorKg: 2 },
    { foot: 15, sensorKg: 3 },
    { foot: 20, sensorKg: 4 },
    { foot: 45, sensorKg: 7 },
    { foot: 50, sensorKg: 8 },
    { foot: 99, sensorKg: 8 },
  ])('the inverse finds $sensorKg kg for $foot kgf', ({ foot, sensorKg }) => {
    expect(sensorForce(table, foot)).toBeCloseTo(sensorKg, 9);
  });

  it('inverts foot force everywhere inside a long table', () => {
    const long = { ...table, footKgf: Array.from({ length: 65 }, (_, i) => 8 + i * 1.5 + (i * i) / 40) };
    for (let kg = 2.05; kg < 2 + 64 * 2; kg += 0.37) expect(sensorForce(long, footForce(long, kg))).toBeCloseTo(kg, 9);
  });
});

describe('what counts as a correction', () => {
  const without = (key: keyof BrakeCorrection) => Object.fromEntries(Object.entries(table).filter(([k]) => k !== key));
  it.each([
    { name: 'the whole document', value: table, ok: true },
    { name: 'without rest', value: without('rest'), ok: false },
    { name: 'without config', value: without('config'), ok: false },
    { name: 'a numeric tableId', value: { ...table, tableId: 0x1a2b }, ok: false },
    { name: 'a step of 0', value: { ...table, loadCellKgf: { start: 2, step: 0 } }, ok: false },
    { name: 'one footKgf entry', value: { ...table, footKgf: [10] }, ok: false },
    { name: 'footKgf not strictly increasing', value: { ...table, footKgf: [10, 20, 20, 50] }, ok: false },
    { name: 'a text in reach', value: { ...table, reach: { loadCellMaxKgf: '8', footMaxKgf: 50 } }, ok: false },
    { name: 'null', value: null, ok: false },
  ])('$name: $ok', ({ value, ok }) => {
    expect(isBrakeCorrection(value)).toBe(ok);
  });
});

describe('table ids', () => {
  it.each([
    { text: '1a2b', id: 0x1a2b },
    { text: 'FFFFFFFF', id: 0xffffffff },
    { text: '0', id: 0 },
    { text: 'a', id: 0xa },
    { text: 'brake-std', id: 0x497e69f4 },
    { text: '123456789', id: 0xbb86b11c, why: 'nine digits: hashed' },
    { text: '', id: 2166136261, why: 'nothing hashed: the offset basis' },
    { text: 'é', id: 0x6c0b6c44 },
  ])('"$text" → $id', ({ text, id }) => {
    expect(tableIdOf(text)).toBe(id);
  });
});

describe('building the pedal table from a correction', () => {
  it('spreads 65 points over a reach of 100 kg above rest', () => {
    const wide = { ...table, rest: { loadCellKgf: 12, footKgf: 30 }, reach: { loadCellMaxKgf: 112, footMaxKgf: 150 } };
    const built = buildLinearization(wide);
    expect(built.stepCounts).toBe(16443);
    expect(built.startCounts).toBe(Math.round(12 * 10523));
    expect(built.footCenti).toHaveLength(65);
    expect(built).toMatchObject({ enabled: true, tableId: 0x1a2b });
  });

  it('samples the correction at each entry, in hundredths of a kgf', () => {
    // Rest 2 kg, reach 8 kg: 4 points 2 kg apart (21046 counts) starting at 21046 counts.
    const built = buildLinearization(table, { points: 4 });
    expect(built).toEqual({ enabled: true, startCounts: 21046, stepCounts: 21046, tableId: 0x1a2b, footCenti: [1000, 2000, 4000, 5000] });
  });

  it('starts at the measured rest reading and shifts the table onto it', () => {
    // The sensor reads 1 kg at rest where the table says 2: entry k stands for the table at 2 + 2k kg.
    const built = buildLinearization(table, { points: 4, restKg: 1 });
    expect(built.startCounts).toBe(10523);
    expect(built.footCenti).toEqual([1000, 2000, 4000, 5000]);
  });

  it('never lets an entry fall below the one before, and clamps to the table range', () => {
    const steep = { ...table, footKgf: [-3, 200, 800, 900] };
    expect(buildLinearization(steep, { points: 4 }).footCenti).toEqual([0, 20000, 65535, 65535]);
    // Rounding may make neighbours equal, never decreasing.
    const flat = { ...table, footKgf: [10, 10.001, 10.002, 10.003] };
    const entries = buildLinearization(flat, { points: 9 }).footCenti;
    entries.forEach((entry, i) => i > 0 && expect(entry).toBeGreaterThanOrEqual(entries[i - 1]!));
  });

  it.each([1, 66, 2.5])('refuses %s points', (points) => {
    expect(() => buildLinearization(table, { points })).toThrow('points must be 2-65');
  });
});
