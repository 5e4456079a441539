import { describe, expect, it } from 'vitest';

import { minFromMeasurement, stillProblem, stillResult } from './still';

const readings = (count: number, at: (i: number) => number) => Array.from({ length: count }, (_, i) => at(i));

describe('still measurement', () => {
  it.each([
    {
      name: 'ten readings that hold still',
      values: readings(10, (i) => 9_000_000 + (i % 2) * 100),
      result: { average: 9_000_050, spread: 100, deviation: 50, samples: 10, tooFew: false, still: true },
      problem: null,
    },
    {
      name: 'nine readings',
      values: readings(9, () => 9_000_000),
      result: { samples: 9, tooFew: true, still: false },
      problem: 'The pedal sent too few readings. Check that it is connected, then try again.',
    },
    {
      name: 'no reading at all',
      values: [],
      result: { samples: 0, tooFew: true, still: false },
      problem: 'The pedal sent too few readings. Check that it is connected, then try again.',
    },
    {
      name: 'a 12,000-count spread',
      values: readings(60, (i) => 9_000_000 + (i === 30 ? 12_000 : 0)),
      result: { spread: 12_000, tooFew: false, still: false },
      problem: 'The reading moved by 1.14 kg while measuring (at most 1.00 kg is allowed). Keep the pedal still and try again.',
    },
    {
      name: 'a spread of exactly 1 kg',
      values: readings(20, (i) => 9_000_000 + (i === 0 ? 10_523 : 0)),
      result: { spread: 10_523, still: true },
      problem: null,
    },
  ])('$name', ({ values, result, problem }) => {
    const measured = stillResult(values);
    expect(measured).toMatchObject(result);
    expect(stillProblem(measured)).toBe(problem);
  });

  it('accepts a moving reading where stillness is not asked for, but never too few', () => {
    expect(stillProblem(stillResult(readings(60, (i) => i * 1000)), false)).toBeNull();
    expect(stillProblem(stillResult(readings(3, () => 1)), false)).toMatch(/^The pedal sent too few readings/);
  });

  it('puts the brake minimum three deviations above the average, the others at the average', () => {
    const result = stillResult(readings(10, (i) => 9_000_000 + (i % 2) * 100));
    expect(minFromMeasurement(result, true)).toBe(9_000_200);
    expect(minFromMeasurement(result, false)).toBe(9_000_050);
  });
});
