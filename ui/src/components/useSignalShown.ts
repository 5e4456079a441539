import { useEffect, useState } from 'react';

// Whether a card shows "no signal": from the start only if there is none when it appears; after that only
// once the signal has been gone for `lossMs`, and it comes back as soon as the signal does (or after
// `returnMs`, for cards that wait before they trust it again).
export function useNoSignalShown(noSignalNow: boolean, lossMs: number, returnMs = 0): boolean {
  const [shown, setShown] = useState(noSignalNow);
  useEffect(() => {
    if (noSignalNow === shown) return;
    const delay = noSignalNow ? lossMs : returnMs;
    if (delay === 0) {
      setShown(noSignalNow);
      return;
    }
    const timer = setTimeout(() => setShown(noSignalNow), delay);
    return () => clearTimeout(timer);
  }, [noSignalNow, shown, lossMs, returnMs]);
  return shown;
}
