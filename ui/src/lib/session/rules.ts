// The session's decisions that need no pedal: what to load when a pedal connects, when the live loop polls
// next, and when a row of failed polls means that the pedal is gone.
import { POLL_ERROR_LIMIT_MS } from './types';

export type ConnectLoad = 'active' | 'keepEdits' | 'waitForUid';

// Unapplied edits survive a reconnect of the same pedal only; without its identifier nothing is touched yet.
export function connectLoad(dirty: boolean, hadPedal: boolean, pedalId: string | null, loadedPedalId: string | null): ConnectLoad {
  if (!dirty || !hadPedal) return 'active';
  if (pedalId === null) return 'waitForUid';
  return pedalId === loadedPedalId ? 'keepEdits' : 'active';
}

export type NextPoll = { after: 'frame' } | { after: number };

// In focus every display frame; out of focus at the chosen rate (0 is every frame). (While hidden the loop
// polls once a second, enough to notice a pedal that left: no frame comes then.)
export function nextPoll(focused: boolean, backgroundRate: number): NextPoll {
  const rate = focused ? 0 : backgroundRate;
  return rate > 0 ? { after: 1000 / rate } : { after: 'frame' };
}

export interface PollErrorRow {
  // When the first failure of the current row happened, or null without one.
  since: number | null;
  // The pedal counts as gone.
  lost: boolean;
  // This failure started a row (and is worth a log line).
  started: boolean;
}

// A failed poll: "No data received" only says the pedal had nothing new; anything else counts, and a row of
// failures lasting the limit means the pedal is gone.
export function pollFailed(errorText: string, since: number | null, now: number): PollErrorRow {
  if (errorText.includes('No data received')) return { since, lost: false, started: false };
  const start = since ?? now;
  return { since: start, lost: now - start >= POLL_ERROR_LIMIT_MS, started: since === null };
}
