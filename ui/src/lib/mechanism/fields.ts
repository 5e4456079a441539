import type { OptionDescription, Pedal, PedalDescription, SliderDescription } from './types';

// The settings each pedal's view offers, in the order a builder goes through them: the springs' force and the
// linkage first, then where the travel ends and how the face sits. Whatever the server describes beyond these
// belongs to another version of this page.
const SLIDERS: Record<Pedal, readonly string[]> = {
  brake: ['maxFoot', 'preload', 'rod', 'BJ', 'endStop', 'faceHeight', 'faceTilt', 'overallTilt'],
  clutch: ['adj', 'rod', 'preload', 'endStop', 'faceHeight', 'faceTilt', 'overallTilt'],
  throttle: ['adj', 'preload', 'endStop', 'faceHeight', 'faceTilt', 'overallTilt'],
};
const OPTIONS: Record<Pedal, readonly string[]> = {
  brake: ['springs', 'ptd', 'tieRodFitted'],
  clutch: ['spring', 'profile'],
  throttle: [],
};

const described = <T,>(fields: readonly string[], descriptions: Record<string, T>): [string, T][] =>
  fields.flatMap((field) => (descriptions[field] ? [[field, descriptions[field]] as [string, T]] : []));

// The sliders and options of a view: the page's own fields in its order, each only when the server describes it.
export function shownControls(pedal: Pedal, description: Pick<PedalDescription, 'sliders' | 'options'>): {
  sliders: [string, SliderDescription][];
  options: [string, OptionDescription][];
} {
  return { sliders: described(SLIDERS[pedal], description.sliders), options: described(OPTIONS[pedal], description.options) };
}
