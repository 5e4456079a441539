import { describe, expect, it } from 'vitest';

import type { BackupSetting } from '../../bridge';
import { changedText, checkFromComparison, listText, restoredText } from './profiles';

describe('the copy of the profiles in the update run', () => {
  it.each<[string[], string]>([
    [[], ''],
    [['a'], 'a'],
    [['a', 'b'], 'a and b'],
    [['a', 'b', 'c'], 'a, b and c'],
  ])('lists %j as "%s"', (items, text) => expect(listText(items)).toBe(text));

  it.each<[{ slot: number; name: string }[], BackupSetting[], string]>([
    [[{ slot: 2, name: 'Road' }], [], 'The new firmware reset profile 2 (Road).'],
    [
      [
        { slot: 2, name: 'Road' },
        { slot: 3, name: 'Profile 3' },
      ],
      [],
      'The new firmware reset profiles 2 (Road) and 3.',
    ],
    [[{ slot: 5, name: 'Rally' }], ['brakeZero', 'inputResponse'], 'The new firmware reset profile 5 (Rally), the brake zero and the pedal response.'],
    [[], ['brakeLinearization'], 'The new firmware reset the brake linearization.'],
    [[], ['activeProfile'], 'The new firmware reset the choice of the active profile.'],
  ])('tells what changed: %j %j', (profiles, settings, text) => expect(changedText(profiles, settings)).toBe(text));

  it.each<[number[], BackupSetting[], string]>([
    [[2, 3], [], 'Restored profiles 2 and 3 from the copy and read them back from the pedal.'],
    [[4], ['brakeZero', 'activeProfile'], 'Restored profile 4, the brake zero and the choice of the active profile from the copy and read them back from the pedal.'],
  ])('tells what was restored: %j %j', (profiles, settings, text) => expect(restoredText(profiles, settings)).toBe(text));

  it('turns the comparison into what the dialog shows', () => {
    expect(checkFromComparison({ backup: null })).toEqual({ kind: 'uncompared', message: 'No copy of the profiles from before the update was found.' });
    const base = { file: '/data/A1.vkt-backup', firmware: '1.3.2', createdAt: '2026-12-14T16:00:00.000Z' };
    expect(checkFromComparison({ ...base, profiles: [], settings: [] })).toEqual({ kind: 'same' });
    const changed = { ...base, profiles: [{ slot: 2, name: 'Road' }], settings: [] };
    expect(checkFromComparison(changed)).toEqual({ kind: 'changed', ...changed });
  });
});
