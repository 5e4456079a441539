import { useEffect, useRef, type MouseEvent, type PointerEvent } from 'react';

import { REPEAT_DELAY_MS, REPEAT_INTERVAL_MS } from '../lib/calibration/constants';
import { repeatSteps } from '../lib/calibration/fields';

// A button that moves one step per press and, held, repeats after 400 ms every 50 ms with growing steps.
// Releasing it, the pointer leaving it or the touch ending stops the repeat. `step` is called with the number
// of steps to move.
export function useHoldRepeat(step: (steps: number) => void) {
  const latest = useRef(step);
  const timers = useRef<{ delay?: ReturnType<typeof setTimeout>; repeat?: ReturnType<typeof setInterval> }>({});

  useEffect(() => {
    latest.current = step;
  });

  const stop = () => {
    clearTimeout(timers.current.delay);
    clearInterval(timers.current.repeat);
    timers.current = {};
  };
  useEffect(() => stop, []);

  return {
    onPointerDown(event: PointerEvent<HTMLButtonElement>) {
      if (event.button > 0) return;
      stop();
      latest.current(1);
      let repeats = 0;
      timers.current.delay = setTimeout(() => {
        timers.current.repeat = setInterval(() => latest.current(repeatSteps(++repeats)), REPEAT_INTERVAL_MS);
      }, REPEAT_DELAY_MS);
    },
    onPointerUp: stop,
    onPointerLeave: stop,
    onPointerCancel: stop,
    onTouchEnd: stop,
    // Enter and Space press the button without a pointer: one step each.
    onClick(event: MouseEvent<HTMLButtonElement>) {
      if (event.detail === 0) latest.current(1);
    },
  };
}
