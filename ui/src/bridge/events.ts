type Listener = { handler: (payload: never) => void };

const listeners = new Map<string, Set<Listener>>();

// Events are broadcast by the host (for example "app-update://state"); every listener of the name gets
// the payload. The returned function removes this one listener and may be called more than once.
export function listen<T = unknown>(eventName: string, handler: (payload: T) => void): () => void {
  // Wrapped so that one handler listening twice needs two unlistens, like two separate subscriptions.
  const listener: Listener = { handler };
  let set = listeners.get(eventName);
  if (!set) {
    set = new Set();
    listeners.set(eventName, set);
  }
  set.add(listener);
  return () => {
    const current = listeners.get(eventName);
    if (!current) return;
    current.delete(listener);
    if (current.size === 0) listeners.delete(eventName);
  };
}

export function deliverEvent(eventName: string, payload: unknown): void {
  // A snapshot, so that a listener that unlistens (or listens) while handling does not upset this round.
  const snapshot = [...(listeners.get(eventName) ?? [])];
  for (const { handler } of snapshot) {
    try {
      handler(payload as never);
    } catch (error) {
      console.error(`Listener of ${eventName} failed`, error);
    }
  }
}
