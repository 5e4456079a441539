import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';

import { stepDistance } from '../lib/calibration/fields';
import { useHoldRepeat } from './useHoldRepeat';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function Plus({ step }: { step: (steps: number) => void }) {
  return (
    <button type="button" {...useHoldRepeat(step)}>
      +
    </button>
  );
}

it('moves a step per press and, held, repeats after 400 ms every 50 ms with growing steps', () => {
  const step = vi.fn();
  render(<Plus step={step} />);
  const button = screen.getByRole('button');
  fireEvent.pointerDown(button, { button: 0 });
  expect(step.mock.calls).toEqual([[1]]);
  vi.advanceTimersByTime(449);
  expect(step).toHaveBeenCalledTimes(1);
  // The 41st repeat comes 2.45 s after the press; for the throttle's end point it moves 12,500 counts.
  vi.advanceTimersByTime(2450 - 449);
  expect(step).toHaveBeenCalledTimes(42);
  expect(stepDistance(9_000_000, step.mock.lastCall![0] as number, null)).toBe(12_500);

  fireEvent.pointerLeave(button);
  vi.advanceTimersByTime(1000);
  expect(step).toHaveBeenCalledTimes(42);
});

it.each(['pointerUp', 'pointerCancel', 'touchEnd'] as const)('stops repeating on %s', (event) => {
  const step = vi.fn();
  render(<Plus step={step} />);
  const button = screen.getByRole('button');
  fireEvent.pointerDown(button, { button: 0 });
  vi.advanceTimersByTime(500);
  fireEvent[event](button);
  const calls = step.mock.calls.length;
  vi.advanceTimersByTime(1000);
  expect(step).toHaveBeenCalledTimes(calls);
});
