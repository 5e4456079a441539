import { listen } from './events';
import { request } from './transport';

// The host pushes this event when the user asks to close the main window while a close guard is on.
export const CLOSE_REQUESTED_EVENT = 'vkt://close-requested';

// Puts a guard on the main window's close button: while it is on, the host keeps the window open when the
// user closes it and pushes CLOSE_REQUESTED_EVENT instead, and the page decides (closeWindow() to go on).
// Without a guard the window closes as usual, so a page that never loads, or fails, can still be closed.
// Resolves once the host holds the guard; the returned function lifts it again.
export async function onCloseRequested(handler: () => void): Promise<() => void> {
  const unlisten = listen(CLOSE_REQUESTED_EVENT, () => handler());
  try {
    await request({ host: 'close_guard', on: true });
  } catch (error) {
    unlisten();
    throw error;
  }
  let lifted = false;
  return () => {
    if (lifted) return;
    lifted = true;
    unlisten();
    // The page may be going away; a host that cannot hear this closes the window unguarded anyway.
    request({ host: 'close_guard', on: false }).catch(() => undefined);
  };
}

// Destroys the main window without asking the page again; the program ends with it.
export async function closeWindow(): Promise<void> {
  await request({ host: 'close_window' });
}
