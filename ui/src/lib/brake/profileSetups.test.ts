import { beforeEach, describe, expect, it } from 'vitest';

import type { BrakeCorrection } from './correction';
import {
  conversionFailedText,
  convertPoints,
  otherOldText,
  profileState,
  PROFILE_SETUPS_KEY,
  readProfileSetups,
  recordBuild,
  recordedBuild,
  settle,
  writeProfileSetups,
  type PedalProfileSetups,
} from './profileSetups';
import type { PedalBrakeSetup } from './setups';

const K = 10523;
const ZERO = 8_000_000;

// The old build: sensor 2 … 8 kg → foot 10 … 50 kgf, 2 kg at rest.
const oldTable: BrakeCorrection = {
  modelVersion: 'm1',
  tableId: 'a1',
  config: {},
  loadCellKgf: { start: 2, step: 2 },
  footKgf: [10, 20, 40, 50],
  reach: { loadCellMaxKgf: 8, footMaxKgf: 50 },
  suggestedRange: { zeroFootKgf: 12, fullFootKgf: 45 },
  rest: { loadCellKgf: 2, footKgf: 10 },
};
// The new build: stiffer preload (3 kg at rest, 12 kgf) and a linear 12 … 42 kgf over 3 … 9 kg.
const newTable: BrakeCorrection = {
  ...oldTable,
  tableId: 'b2',
  loadCellKgf: { start: 3, step: 3 },
  footKgf: [12, 27, 42],
  reach: { loadCellMaxKgf: 9, footMaxKgf: 42 },
  rest: { loadCellKgf: 3, footKgf: 12 },
};
const from = { correction: oldTable, taredAtRest: false };
const to = { correction: newTable, taredAtRest: false };
const raw = (kg: number) => Math.round(ZERO + kg * K);

describe('keeping the feel of a profile across builds', () => {
  it('moves points to the sensor force with the same foot force under the new build', () => {
    // 4 kg (20 kgf) and 6 kg (40 kgf) on the old build; 20 kgf is 4.6 kg and 40 kgf 8.6 kg on the new one.
    const result = convertPoints({ offset: raw(4), scale: raw(6) - raw(4) }, from, to, ZERO);
    expect(result).toEqual({ ok: true, points: { offset: raw(4.6), scale: raw(8.6) - raw(4.6) }, limited: false });
  });

  it('a point inside the preload keeps its distance below the new rest force', () => {
    // 1.5 kg is 0.5 kg below the old rest (2 kg): 2.5 kg, 0.5 kg below the new rest (3 kg).
    const result = convertPoints({ offset: raw(1.5), scale: raw(6) - raw(1.5) }, from, to, ZERO);
    expect(result).toMatchObject({ ok: true, points: { offset: raw(2.5) }, limited: false });
  });

  it('a point beyond the new reach is held at it and marked limited', () => {
    // 8 kg is 50 kgf; the new build reaches 42 kgf at 9 kg.
    const result = convertPoints({ offset: raw(4), scale: raw(8) - raw(4) }, from, to, ZERO);
    expect(result).toEqual({ ok: true, points: { offset: raw(4.6), scale: raw(9) - raw(4.6) }, limited: true });
  });

  it('counts tared zeros on both sides', () => {
    // Tared: a reading at the zero is the rest force already.
    const result = convertPoints({ offset: raw(2), scale: raw(4) - raw(2) }, { ...from, taredAtRest: true }, { ...to, taredAtRest: true }, ZERO);
    // 4 kg load (20 kgf) → 4.6 kg load → 1.6 kg above the tared zero; 6 kg (40 kgf) → 8.6 kg → 5.6 kg.
    expect(result).toEqual({ ok: true, points: { offset: raw(1.6), scale: raw(5.6) - raw(1.6) }, limited: false });
  });

  it('fails when both points land on the same force of the new build', () => {
    // 45 and 50 kgf are both beyond the new reach: both held at 42 kgf.
    expect(convertPoints({ offset: raw(7), scale: raw(8) - raw(7) }, from, to, ZERO)).toEqual({ ok: false });
  });

  it('names the profile in the failure text', () => {
    expect(conversionFailedText(2, 'Wet')).toBe(
      "Couldn't convert profile 2 (Wet): its points don't make a valid range for this setup. Set them with Send to Wet.",
    );
    expect(conversionFailedText(3, 'Profile 3')).toBe(
      "Couldn't convert profile 3: its points don't make a valid range for this setup. Set them with Send to Profile 3.",
    );
  });

  it.each([
    [1, '1 other profile is set for the old setup.'],
    [3, '3 other profiles are set for the old setup.'],
  ])('counts %i other old profiles', (count, text) => {
    expect(otherOldText(count)).toBe(text);
  });
});

const setup = (springs: string, correction = oldTable): PedalBrakeSetup => ({
  config: { springs },
  correction,
  taredAtRest: false,
  savedAt: '2026-01-01T00:00:00.000Z',
});
const sameBuild = (a: Record<string, unknown>, b: Record<string, unknown>) => a.springs === b.springs;

describe("the store of the profiles' builds", () => {
  beforeEach(() => localStorage.clear());
  const older = setup('HS');
  const built = setup('SS', newTable);
  const before = { offset: raw(4), scale: 2 * K };
  const after = { offset: raw(4.6), scale: 4 * K };

  it('recording a build marks every slot as made for the earlier one', () => {
    const entry = recordBuild(null, older, [1, 2, 3]);
    expect(Object.keys(entry.profiles)).toEqual(['1', '2', '3']);
    expect([1, 2, 3].map((slot) => profileState(entry, slot, built, sameBuild))).toEqual(['old', 'old', 'old']);
    // A slot already known keeps what it was made for.
    const again = recordBuild({ previous: older, profiles: { '2': { setup: built } } }, older, [1, 2]);
    expect(again.profiles['2']!.setup).toBe(built);
  });

  it('a converted profile is unsaved while the edited points are the converted ones', () => {
    const entry: PedalProfileSetups = { previous: older, profiles: { '1': { setup: older, update: { before, after, setup: built } } } };
    expect(profileState(entry, 1, built, sameBuild, after)).toBe('unsaved');
    expect(profileState(entry, 1, built, sameBuild, before)).toBe('old');
    expect(profileState(null, 1, built, sameBuild)).toBe('current');
  });

  it.each([
    { why: 'the converted points were applied', saved: after, left: null },
    { why: 'the points were changed another way', saved: { offset: raw(5), scale: K }, left: null },
    { why: 'nothing was applied yet', saved: before, left: 'old' },
  ])('settling the loaded slot: $why', ({ saved, left }) => {
    const entry: PedalProfileSetups = { previous: older, profiles: { '1': { setup: older, update: { before, after, setup: built } } } };
    const settled = settle(entry, 1, saved, built, sameBuild);
    expect(settled === null ? null : profileState(settled, 1, built, sameBuild)).toBe(left);
  });

  it('keeps the entry while another slot is still old', () => {
    const entry: PedalProfileSetups = {
      previous: older,
      profiles: { '1': { setup: older, update: { before, after, setup: built } }, '2': { setup: older } },
    };
    const settled = settle(entry, 1, after, built, sameBuild);
    expect(settled && Object.keys(settled.profiles)).toEqual(['2']);
  });

  it('reads back what it wrote and drops the entry when told', () => {
    const entry: PedalProfileSetups = { previous: older, profiles: { '1': { setup: older, update: { before: null, after } } } };
    writeProfileSetups('ABC', entry);
    expect(readProfileSetups()).toEqual({ ABC: entry });
    writeProfileSetups('ABC', null);
    expect(localStorage.getItem(PROFILE_SETUPS_KEY)).toBeNull();
  });

  it('drops entries and slots of the wrong shape on reading', () => {
    localStorage.setItem(
      PROFILE_SETUPS_KEY,
      JSON.stringify({ A: { previous: 'x', profiles: {} }, B: { previous: older, profiles: { '1': { setup: { config: {} } }, '2': { setup: older } } } }),
    );
    expect(readProfileSetups()).toEqual({ B: { previous: older, profiles: { '2': { setup: older } } } });
  });
});

describe('recording a new build', () => {
  const older = setup('HS');
  const next = setup('SS', newTable);
  const points = { offset: raw(4), scale: raw(6) - raw(4) };
  const record = (known: PedalBrakeSetup | null, given = points) =>
    recordedBuild({ entry: null, known, next, slots: [1, 2, 3], loadedSlot: 2, points: given, zero: ZERO });

  it('with no earlier build known leaves every profile and the store as they are', () => {
    expect(record(null)).toEqual({ entry: null, points: null, outcome: 'noEarlierBuild' });
  });

  it('with an earlier build converts the loaded profile and remembers the others as made for it', () => {
    const result = record(older);
    expect(result.outcome).toBe('converted');
    expect(result.points).toEqual({ offset: raw(4.6), scale: raw(8.6) - raw(4.6) });
    expect(result.entry!.profiles['2']).toEqual({ setup: older, update: { before: points, after: result.points, setup: next } });
    expect([result.entry!.profiles['1'], result.entry!.profiles['3']]).toEqual([{ setup: older }, { setup: older }]);
  });

  it.each([
    { why: 'a point beyond the new reach', given: { offset: raw(4), scale: raw(8) - raw(4) }, outcome: 'limited' },
    { why: 'no valid range left', given: { offset: raw(7), scale: raw(8) - raw(7) }, outcome: 'failed' },
  ])('says so for $why', ({ given, outcome }) => {
    const result = record(older, given);
    expect(result.outcome).toBe(outcome);
    if (outcome === 'failed') expect([result.points, result.entry!.profiles['2']]).toEqual([null, { setup: older }]);
  });
});
