import { beforeEach, describe, expect, it } from 'vitest';

import type { BrakeCorrection } from './correction';
import { PEDAL_SETUPS_KEY, STANDARD_CORRECTION_KEY, storedPedalSetup, storedStandardCorrection, storePedalSetup } from './setups';

const correction: BrakeCorrection = {
  modelVersion: 'm1',
  tableId: 'abc',
  config: {},
  loadCellKgf: { start: 0, step: 1 },
  footKgf: [1, 2],
  reach: { loadCellMaxKgf: 1, footMaxKgf: 2 },
  suggestedRange: { zeroFootKgf: 1, fullFootKgf: 2 },
  rest: { loadCellKgf: 0, footKgf: 1 },
};
const setup = { config: { BJ: 2 }, correction, taredAtRest: true, savedAt: '2026-12-14T00:00:00.000Z' };

describe('stored brake corrections', () => {
  beforeEach(() => localStorage.clear());

  it('reads a standard correction only when it is one', () => {
    localStorage.setItem(STANDARD_CORRECTION_KEY, JSON.stringify({ ...correction, footKgf: [2, 1] }));
    expect(storedStandardCorrection()).toBeNull();
    localStorage.setItem(STANDARD_CORRECTION_KEY, JSON.stringify(correction));
    expect(storedStandardCorrection()).toEqual(correction);
  });

  it.each([
    { name: 'a sound setup, without spacerMm', value: setup, kept: true },
    { name: 'a setup with a spacer', value: { ...setup, config: { spacerMm: 3 } }, kept: true },
    { name: 'a negative spacer', value: { ...setup, config: { spacerMm: -1 } }, kept: false },
    { name: 'no taredAtRest', value: { ...setup, taredAtRest: undefined }, kept: false },
    { name: 'a broken correction', value: { ...setup, correction: { ...correction, rest: null } }, kept: false },
    { name: 'no savedAt', value: { ...setup, savedAt: 7 }, kept: false },
  ])('$name: kept $kept', ({ value, kept }) => {
    localStorage.setItem(PEDAL_SETUPS_KEY, JSON.stringify({ AB12: value }));
    const read = storedPedalSetup('AB12');
    expect(read !== null).toBe(kept);
    if (read) expect(read.config.spacerMm).toBe((value.config as { spacerMm?: number }).spacerMm ?? 0);
  });

  it('remembers a setup per pedal beside the others', () => {
    localStorage.setItem(PEDAL_SETUPS_KEY, JSON.stringify({ AB12: setup }));
    storePedalSetup('CD34', { config: { BJ: 3 }, correction, taredAtRest: false }, new Date('2026-12-14T01:02:03Z'));
    expect(storedPedalSetup('AB12')).toMatchObject({ taredAtRest: true });
    expect(storedPedalSetup('CD34')).toMatchObject({ taredAtRest: false, savedAt: '2026-12-14T01:02:03.000Z' });
    expect(storedPedalSetup(null)).toBeNull();
  });
});
