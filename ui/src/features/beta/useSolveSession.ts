import { useEffect, useRef, useState, useSyncExternalStore } from 'react';

import { SolveSession, type SolveView } from '../../lib/mechanism/solveSession';
import { writeSession } from '../../lib/mechanism/stored';
import type { Config, Pedal } from '../../lib/mechanism/types';
import type { ServerClient } from '../../lib/serverClient';

const nothing = () => () => undefined;
const noView = () => null;

// One pedal's solve session for as long as its view lives; leaving the page cancels its timers.
export function useSolveSession(
  pedal: Pedal,
  client: ServerClient,
  start: Config,
  travelRef: { current: number },
): [SolveSession | null, SolveView | null] {
  const startRef = useRef(start);
  const [session, setSession] = useState<SolveSession | null>(null);
  useEffect(() => {
    const made = new SolveSession({
      start: startRef.current,
      solve: (body) => client.solve(pedal, body),
      waitMs: () => client.solveWaitMs(),
      remember: (config) => writeSession(pedal, config, travelRef.current),
    });
    setSession(made);
    return () => made.dispose();
  }, [pedal, client, travelRef]);
  const view = useSyncExternalStore(session?.subscribe ?? nothing, session?.getView ?? noView);
  return [session, view];
}
