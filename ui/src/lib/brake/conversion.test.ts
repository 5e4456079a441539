import { describe, expect, it } from 'vitest';

import type { BrakeLinearization } from '../../bridge';
import { conversionDescription } from '../calibration/forceConversion';
import { chooseConversion, correctionConversion, forceText, shownForce } from './conversion';
import type { BrakeCorrection } from './correction';

const ZERO = 8_000_000;
const correction: BrakeCorrection = {
  modelVersion: 'm1',
  tableId: 'brake-std',
  config: {},
  loadCellKgf: { start: 0, step: 2 },
  footKgf: [5, 9, 17, 33],
  reach: { loadCellMaxKgf: 6, footMaxKgf: 33 },
  suggestedRange: { zeroFootKgf: 6, fullFootKgf: 30 },
  rest: { loadCellKgf: 1, footKgf: 7 },
};
const table: BrakeLinearization = { enabled: true, startCounts: 0, stepCounts: 10523, tableId: 1, footCenti: [700, 900, 1700] };
const brake = (change: Partial<{ measured: boolean; linearization: BrakeLinearization | null }> = {}) => ({
  zero: ZERO,
  measured: true,
  linearization: table,
  ...change,
});

describe('choosing the conversion', () => {
  const setup = { correction, taredAtRest: false };
  it.each([
    { name: 'foot force mode on the pedal', firmwareHasTable: true, brake: brake(), pedalSetup: setup, standard: correction, source: 'pedalTable' },
    { name: 'firmware without the table', firmwareHasTable: false, brake: brake(), pedalSetup: setup, standard: correction, source: 'pedalSetup' },
    { name: 'a zero not measured', firmwareHasTable: true, brake: brake({ measured: false }), pedalSetup: null, standard: correction, source: 'standardSetup' },
    { name: 'the table switched off', firmwareHasTable: true, brake: brake({ linearization: { ...table, enabled: false } }), pedalSetup: setup, standard: null, source: 'pedalSetup' },
    {
      name: 'a decreasing table, even switched on',
      firmwareHasTable: true,
      brake: brake({ linearization: { ...table, footCenti: [700, 900, 800] } }),
      pedalSetup: null,
      standard: correction,
      source: 'standardSetup',
    },
    { name: 'nothing to convert with', firmwareHasTable: true, brake: brake({ linearization: null }), pedalSetup: null, standard: null, source: null },
  ])('$name → $source', ({ source, ...inputs }) => {
    expect(chooseConversion(inputs)?.source ?? null).toBe(source);
  });

  it('with the standard correction only, the brake shows kgf and says so', () => {
    const conversion = chooseConversion({ firmwareHasTable: false, brake: brake(), pedalSetup: null, standard: correction });
    expect(forceText(shownForce(ZERO + 2 * 10523, brake(), conversion))).toBe('9.0 KGF');
    expect(conversionDescription(conversion)).toBe(
      "Foot force for VKT's standard brake setup. If you changed springs or geometry, set your setup up on the Mechanical Setup page.",
    );
  });
});

describe('a conversion from a correction', () => {
  it.each([
    // Not tared: the zero is the unloaded sensor, so a reading at the zero is 0 kg on the sensor.
    { tared: false, aboveKg: 0, foot: 5 },
    { tared: false, aboveKg: 3, foot: 13 },
    // Tared at rest: the zero already carries the rest force of 1 kg.
    { tared: true, aboveKg: 0, foot: 7 },
    { tared: true, aboveKg: 3, foot: 17 },
  ])('tared $tared, $aboveKg kg above the zero → $foot kgf, and back', ({ tared, aboveKg, foot }) => {
    const conversion = correctionConversion(correction, ZERO, tared, 'pedalSetup');
    const raw = ZERO + aboveKg * 10523;
    expect(conversion.footFromRaw(raw)).toBeCloseTo(foot, 9);
    expect(conversion.restFootKgf).toBe(7);
    if (foot > 5) expect(conversion.rawFromFoot(foot)).toBe(raw);
  });
});

describe('shown force', () => {
  const pedalTable = chooseConversion({ firmwareHasTable: true, brake: brake(), pedalSetup: null, standard: null });
  it.each([
    { name: 'sensor force', raw: ZERO + 52_615, measured: true, conversion: null, text: '5.0 KG' },
    { name: 'sensor force below the zero', raw: ZERO - 50_000, measured: true, conversion: null, text: '0.0 KG' },
    { name: 'estimated while the zero is not measured', raw: ZERO + 10_523, measured: false, conversion: null, text: '≈ 1.0 KG' },
    { name: 'foot force from the pedal table', raw: ZERO + 15_785, measured: true, conversion: pedalTable, text: '13.0 KGF' },
    { name: 'never below the rest force', raw: ZERO - 99_999, measured: true, conversion: pedalTable, text: '7.0 KGF' },
  ])('$name: $text', ({ raw, measured, conversion, text }) => {
    expect(forceText(shownForce(raw, { zero: ZERO, measured }, conversion))).toBe(text);
  });

  it('writes the unit small for the travel marker', () => {
    expect(forceText(shownForce(ZERO, { zero: ZERO, measured: false }, null), 'lower')).toBe('≈ 0.0 kg');
  });
});
