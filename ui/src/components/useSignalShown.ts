import { useEffect, useState } from 'react';

// Whether a card shows "no signal": from the start only if there is none when it appears; after that only
// once the signal has been gone for `lossMs`, and it comes back as soon as the signal does (or after
// `returnMs`, for cards that wait before they trust it again).
export function useNoSignalShown(noSignalNow: boolean, lossMs: number, returnMs = 0): boolean {
  const [shown, setShown] = useState(noSignalNow);
  const delay = noSignalNow ? lossMs : returnMs;
  // A change that needs no waiting shows in this very render.
  if (noSignalNow !== shown && delay === 0) setShown(noSignalNow);
  useEffect(() => {
    if (noSignalNow === shown || delay === 0) return;
    const timer = setTimeout(() => setShown(noSignalNow), delay);
    return () => clearTimeout(timer);
  }, [noSignalNow, shown, delay]);
  return shown;
}
