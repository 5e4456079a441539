import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { changedRows, CORRECTION_AFTER_MS, CorrectionRequests, sameBuild } from './brakeBuild';

const standard = { maxFoot: 120, preload: 60, rod: 82, BJ: 45, endStop: 18, faceHeight: 200, faceTilt: 0, overallTilt: 0, springs: 'HS', ptd: true, tieRodFitted: true, spacerMm: 0 };

describe('the brake build', () => {
  test.each([
    { name: 'the maximum foot force and the tilts do not count', change: { maxFoot: 150, faceTilt: 5, overallTilt: -3 }, same: true },
    { name: 'numbers within a millionth are equal', change: { BJ: 45.0000004 }, same: true },
    { name: 'a missing spacer is none', change: { spacerMm: undefined }, same: true },
    { name: 'the leverage counts', change: { BJ: 45.5 }, same: false },
    { name: 'the springs count', change: { springs: 'SS' }, same: false },
    { name: 'spacers count', change: { spacerMm: 3 }, same: false },
  ])('$name', ({ change, same }) => expect(sameBuild(standard, { ...standard, ...change })).toBe(same));

  test('lists the changed rows with their old and new values', () => {
    expect(changedRows(standard, { ...standard, springs: 'SS', BJ: 42.5, tieRodFitted: false, spacerMm: 5, maxFoot: 90 })).toEqual([
      { label: 'Main springs', before: 'Red + Blue', after: 'Blue + Blue' },
      { label: 'Bell-crank leverage', before: '45.00 mm', after: '42.50 mm' },
      { label: 'Tie-rod length', before: '82.0 mm', after: 'Removed' },
      { label: 'Travel-limiting spacers', before: 'None', after: '5 mm' },
    ]);
  });
});

describe('correction requests', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test('asks 250 ms after the build last changed, not for changes that do not touch the build, and delivers only the newest answer', async () => {
    const answers: ((value: string) => void)[] = [];
    const asked: unknown[] = [];
    const delivered: unknown[] = [];
    const requests = new CorrectionRequests<string>(
      (config) => {
        asked.push(config.BJ);
        return new Promise((resolve) => answers.push(resolve));
      },
      (outcome) => delivered.push('pending' in outcome ? 'pending' : 'correction' in outcome ? outcome.correction : 'error'),
    );
    requests.change({ ...standard });
    requests.change({ ...standard, maxFoot: 99 });
    await vi.advanceTimersByTimeAsync(CORRECTION_AFTER_MS - 1);
    expect(asked).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(asked).toEqual([45]);
    requests.change({ ...standard, BJ: 40 });
    await vi.advanceTimersByTimeAsync(CORRECTION_AFTER_MS);
    expect(asked).toEqual([45, 40]);
    answers[1]!('for 40');
    answers[0]!('for 45');
    await vi.advanceTimersByTimeAsync(0);
    expect(delivered).toEqual(['pending', 'pending', 'for 40']);
  });
});
