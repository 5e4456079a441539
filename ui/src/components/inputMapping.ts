import type { InputMapping } from '../lib/output';

// How the edited profile turns a channel's raw reading into curve input, for the output previews (the
// "Unapplied Output" meter and the curve editor's live marker). Straight for every channel for now: the
// brake's foot-force input takes its place here while foot force mode is active on the pedal.
export function useInputMapping(_channel: 0 | 1 | 2): InputMapping | undefined {
  return undefined;
}
