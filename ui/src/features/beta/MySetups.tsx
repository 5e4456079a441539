import type { Config, Pedal } from '../../lib/mechanism/types';

export function MySetups(_props: { pedal: Pedal; config: Config; modelVersion: string; onLoad: (config: Config) => void }) {
  return null;
}
