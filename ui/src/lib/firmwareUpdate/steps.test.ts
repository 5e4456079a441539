import { describe, expect, it } from 'vitest';

import { statisticsStep, updateSteps, type StepId } from './steps';

describe('the steps of an update run', () => {
  it('keeps the copy of the profiles before the pedal is touched and compares it last', () => {
    expect(updateSteps('linux').map(({ id }) => id)).toEqual(['drivers', 'download', 'backup', 'detach', 'write', 'restart', 'verify', 'profiles']);
    expect(updateSteps('macos').map(({ id }) => id)).toEqual(['download', 'backup', 'detach', 'write', 'restart', 'verify', 'profiles']);
  });

  it.each<[StepId, StepId | null]>([
    ['drivers', 'drivers'],
    ['download', 'download'],
    ['backup', null],
    ['write', 'write'],
    ['verify', 'verify'],
    ['profiles', 'verify'],
  ])('counts a run that ended at %s as %s in the statistics', (step, counted) => expect(statisticsStep(step)).toBe(counted));
});
