import type { Config, Frame, Pedal, SolveAnswer } from '../../lib/mechanism/types';

export function Mechanism(_props: { pedal: Pedal; config: Config; frame: Frame | null; answer: SolveAnswer | null }) {
  return null;
}
