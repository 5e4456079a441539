import { describe, expect, test } from 'vitest';

import { shownControls } from './fields';
import type { OptionDescription, SliderDescription } from './types';

const slider = (label: string): SliderDescription => ({ label, min: 0, max: 10, step: 1 });
const option = (label: string): OptionDescription => ({ label, values: [] });
const described = <T,>(make: (label: string) => T, fields: string[]) => Object.fromEntries(fields.map((field) => [field, make(field)]));

describe('the controls a view shows', () => {
  test.each([
    {
      pedal: 'brake' as const,
      sliders: ['overallTilt', 'BJ', 'maxFoot', 'stiffness', 'preload', 'rod', 'endStop', 'faceHeight', 'faceTilt'],
      options: ['tieRodFitted', 'springs', 'colour', 'ptd'],
      shown: [['maxFoot', 'preload', 'rod', 'BJ', 'endStop', 'faceHeight', 'faceTilt', 'overallTilt'], ['springs', 'ptd', 'tieRodFitted']],
    },
    {
      pedal: 'clutch' as const,
      sliders: ['preload', 'adj', 'faceTilt'],
      options: ['profile', 'spring'],
      shown: [['adj', 'preload', 'faceTilt'], ['spring', 'profile']],
    },
    { pedal: 'throttle' as const, sliders: ['endStop', 'adj', 'rod'], options: ['spring'], shown: [['adj', 'endStop'], []] },
  ])('$pedal: its own fields in its order, only those described', ({ pedal, sliders, options, shown }) => {
    const controls = shownControls(pedal, { sliders: described(slider, sliders), options: described(option, options) });
    expect([controls.sliders.map(([field]) => field), controls.options.map(([field]) => field)]).toEqual(shown);
    expect(controls.sliders[0]?.[1].label).toBe(shown[0]?.[0]);
  });
});
