import { createContext, useContext, useSyncExternalStore } from 'react';

import type { Availability, ServerAvailabilityWatcher } from '../lib/serverAvailability';

export const AvailabilityContext = createContext<ServerAvailabilityWatcher | null>(null);

const CHECKING: Availability = { state: 'checking' };
const nothing = () => () => undefined;

export function useServerAvailability(): Availability {
  const watcher = useContext(AvailabilityContext);
  return useSyncExternalStore(watcher?.subscribe ?? nothing, watcher ? watcher.getSnapshot : () => CHECKING);
}
