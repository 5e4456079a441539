import { lazy, type ComponentType } from 'react';

// Parts of the interface that live in their own script files: the pages and editors a visit may never open.
// The first page parses only what it shows; the rest is fetched when first opened, or ahead of that once the
// first frame is on screen and the page is idle (prefetchLazyParts).

type Module<P> = { default: ComponentType<P> };

const loaders: Array<() => Promise<unknown>> = [];

// A lazily loaded component whose file prefetchLazyParts() also fetches. A failed fetch is forgotten so that
// the next attempt, the visit's or the prefetch's, tries again rather than repeating the failure.
export function lazyPart<P extends object>(load: () => Promise<Module<P>>): ComponentType<P> {
  let pending: Promise<Module<P>> | null = null;
  const once = () => {
    pending ??= load().catch((error: unknown) => {
      pending = null;
      throw error;
    });
    return pending;
  };
  loaders.push(once);
  return lazy(once);
}

type IdleScheduler = (run: () => void) => void;

const whenIdle: IdleScheduler = (run) => {
  // WebKitGTK may lack requestIdleCallback; a pause after the frame serves the same purpose there.
  if (typeof window.requestIdleCallback === 'function') window.requestIdleCallback(run, { timeout: 2000 });
  else window.setTimeout(run, 300);
};

// After the next two animation frames (the first one painted), fetches every lazy part one at a time, each
// in an idle moment, so that the first page's frame and input never wait behind them.
export function prefetchLazyParts(schedule: IdleScheduler = whenIdle): void {
  let next = 0;
  const step = () => {
    const load = loaders[next++];
    if (!load) return;
    load()
      .catch(() => undefined) // the visit tries again and shows its own error
      .finally(() => schedule(step));
  };
  requestAnimationFrame(() => requestAnimationFrame(() => schedule(step)));
}
