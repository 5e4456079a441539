import { createContext, useContext, useSyncExternalStore, type ReactNode } from 'react';

import type { FlashHoldState } from '../lib/session/flashHold';
import type { LiveState, PedalSession, SessionState } from '../lib/session/pedalSession';

const SessionContext = createContext<PedalSession | null>(null);

export function SessionProvider({ session, children }: { session: PedalSession; children: ReactNode }) {
  return <SessionContext.Provider value={session}>{children}</SessionContext.Provider>;
}

export function useSession(): PedalSession {
  const session = useContext(SessionContext);
  if (!session) throw new Error('useSession() outside the dashboard layout');
  return session;
}

export function useSessionState(): SessionState {
  const session = useSession();
  return useSyncExternalStore(session.subscribe, session.getState);
}

// Separate from the session state so that only the live read-outs re-render at the display rate.
export function useLive(): LiveState {
  const session = useSession();
  return useSyncExternalStore(session.subscribeLive, session.getLive);
}

// One value taken from the live readings, for a read-out that shows only that: the component re-renders when
// the value changes, not with every reading. `select` must return a primitive (or the same object) for equal
// readings.
export function useLiveValue<T>(select: (live: LiveState) => T): T {
  const session = useSession();
  return useSyncExternalStore(session.subscribeLive, () => select(session.getLive()));
}

// The firmware update's hold on the pedal: whether a flash runs, and the firmware the pedal had.
export function useFlashHold(): FlashHoldState {
  const { flash } = useSession();
  return useSyncExternalStore(flash.store.subscribe, flash.store.get);
}
