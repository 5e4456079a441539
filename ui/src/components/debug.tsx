import { createContext, useContext } from 'react';

// "Advanced Debug": off at every start, never stored.
export const DebugContext = createContext<{ showDebug: boolean; setShowDebug: (on: boolean) => void }>({
  showDebug: false,
  setShowDebug: () => undefined,
});

export function useShowDebug(): boolean {
  return useContext(DebugContext).showDebug;
}
