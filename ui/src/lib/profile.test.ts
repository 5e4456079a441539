import { describe, expect, it } from 'vitest';

import { calibration } from '../test/fakePedal';
import { curveOutput, meterPercent, meterText } from './output';
import { displayName, limitNameBytes, utf8Length } from './presetNames';
import { isDirty, profileProblem, readBackMessage, readBackProblems, withChannelValue, type Profile } from './profile';
import { hasNoSignal } from './signal';

const linear = () => Array.from({ length: 17 }, (_, i) => Math.round((i / 16) * 65535));
const profile = (): Profile => ({ config: calibration(), curves: [linear(), linear(), linear()] });

describe('profile validation', () => {
  const cases: { name: string; change: (p: Profile) => Profile; problem: string | null }[] = [
    { name: 'a good profile', change: (p) => p, problem: null },
    {
      name: 'a clutch scale of 0',
      change: (p) => withChannelValue(p, 0, 'scale', 0),
      problem: 'Clutch: the end point (100 %) must be above the start point (0 %).',
    },
    {
      name: 'a brake offset beyond 32 bits',
      change: (p) => ({ ...p, config: { ...p.config, ch2_offset: 2 ** 31 } }),
      problem: 'Brake: the start point (2147483648) is not a sensor value.',
    },
    {
      name: 'a fractional throttle offset',
      change: (p) => ({ ...p, config: { ...p.config, ch3_offset: 1.5 } }),
      problem: 'Throttle: the start point (1.5) is not a sensor value.',
    },
    {
      name: 'a short brake curve',
      change: (p) => ({ ...p, curves: [p.curves[0], p.curves[1].slice(1), p.curves[2]] }),
      problem: 'Brake: the curve must have 17 points.',
    },
    {
      name: 'a clutch curve point above 16 bits',
      change: (p) => ({ ...p, curves: [[...p.curves[0].slice(0, 16), 65536], p.curves[1], p.curves[2]] }),
      problem: "Clutch: the curve's points must be whole numbers from 0 to 65,535.",
    },
    {
      // Every calibration problem comes before any curve problem.
      name: 'a bad throttle scale and a bad clutch curve',
      change: (p) => ({ ...withChannelValue(p, 2, 'scale', -5), curves: [[1], p.curves[1], p.curves[2]] }),
      problem: 'Throttle: the end point (100 %) must be above the start point (0 %).',
    },
  ];
  it.each(cases)('finds $name', ({ change, problem }) => expect(profileProblem(change(profile()))).toBe(problem));
});

describe('dirty flag and read-back', () => {
  it('is dirty for any changed offset, scale, curve point or curve length', () => {
    const saved = profile();
    expect(isDirty(profile(), saved)).toBe(false);
    expect(isDirty(withChannelValue(profile(), 1, 'offset', 1), saved)).toBe(true);
    expect(isDirty({ ...profile(), curves: [linear(), [...linear(), 0], linear()] }, saved)).toBe(true);
    const bent = profile();
    bent.curves[2][8] = 1;
    expect(isDirty(bent, saved)).toBe(true);
    // The report id is not a setting of the profile.
    expect(isDirty({ ...profile(), config: { ...profile().config, report_id: 9 } }, saved)).toBe(false);
    expect(isDirty(null, saved)).toBe(false);
  });

  it('names everything the pedal did not keep, in order', () => {
    const written = profile();
    const read: Profile = { ...withChannelValue(profile(), 0, 'scale', 7), curves: [linear(), linear(), [...linear()].reverse()] };
    const problems = readBackProblems(written, read, 3, 1, 0);
    expect(problems).toEqual(['the calibration', 'the curves', 'the active profile (it is on 1)', 'the active curve (it is on the linear curve)']);
    expect(readBackProblems(written, profile(), 3, 3, 5)).toEqual(['the active curve (it is on 5)']);
    expect(readBackMessage(['the active curve (it is on the linear curve)'], 3, true)).toBe(
      "The pedal didn't keep the active curve (it is on the linear curve) for profile 3. Your changes are still here: check them and apply again.",
    );
    expect(readBackMessage(['the curves'], 4, false)).toBe("The pedal didn't keep the curves for profile 4. Load P4 again to check it.");
  });
});

describe('names', () => {
  it.each([
    ['Preset 4', 4, 'Profile 4'],
    ['Profile 4', 4, 'Profile 4'],
    ['  ', 2, 'Profile 2'],
    ['Preset 5', 4, 'Preset 5'],
    ['GT3', 1, 'GT3'],
  ])('shows %j of slot %i as %j', (name, slot, shown) => expect(displayName(name, slot)).toBe(shown));

  it.each([
    ['Rally Cross 2026!', 'Rally Cross 202'],
    ['Ünïcödé-Ñàmé', 'Ünïcödé-Ñ'],
    ['🏁🏁🏁🏁x', '🏁🏁🏁'],
    ['short', 'short'],
  ])('keeps %j within 15 bytes as %j', (typed, kept) => {
    expect(limitNameBytes(typed)).toBe(kept);
    expect(utf8Length(kept)).toBeLessThanOrEqual(15);
  });
});

describe('signal and meters', () => {
  it.each([
    { raw: 16609442, low: false, received: false, none: true },
    { raw: 16609441, low: true, received: true, none: false },
    { raw: 167772, low: true, received: true, none: true },
    { raw: 167773, low: true, received: true, none: false },
    // Low readings mean nothing before the firmware says so and before real readings arrived.
    { raw: 0, low: false, received: true, none: false },
    { raw: 0, low: true, received: false, none: false },
  ])('reads raw $raw (low rule $low, received $received) as no signal: $none', ({ raw, low, received, none }) =>
    expect(hasNoSignal(raw, low, received)).toBe(none),
  );

  it('computes the output a profile would give and writes meters as the dashboard shows them', () => {
    const points = linear();
    expect(curveOutput(points, 8_000_000, 9_000_000, 2_000_000)).toBe(0);
    expect(curveOutput(points, 10_000_000, 9_000_000, 2_000_000)).toBe(32768);
    expect(curveOutput(points, 12_000_000, 9_000_000, 2_000_000)).toBe(65535);
    expect(curveOutput(points, 10_000_000, 9_000_000, 0)).toBe(0);
    expect(meterText(32768)).toBe('32,768 / 65,535');
    expect(meterPercent(32768)).toBe('50.00');
    expect(meterPercent(70000)).toBe('100.00');
  });
});
