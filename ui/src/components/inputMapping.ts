import { useMemo } from 'react';

import { footForceInput, MAX_INPUT } from '../lib/brake/linearization';
import type { InputMapping } from '../lib/output';
import { useBrakeForce } from './brakeForce';
import { useSessionState } from './session';

// How the edited profile turns a channel's raw reading into curve input, for the output previews (the
// "Unapplied Output" meter and the curve editor's live marker): straight, except for the brake while the
// pedal follows its foot-force table, where it is the foot force between the start and end points.
export function useInputMapping(channel: 0 | 1 | 2): InputMapping | undefined {
  const { footForceMode } = useBrakeForce();
  const { brake } = useSessionState();
  const table = brake.linearization;
  return useMemo(() => {
    if (channel !== 1 || !footForceMode || !table) return undefined;
    const zero = brake.zero;
    return (raw, offset, scale) => footForceInput(raw, offset, scale, table, zero) / MAX_INPUT;
  }, [channel, footForceMode, table, brake.zero]);
}
