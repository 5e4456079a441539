// Closed notices ("vkt_dismissed_notices": notice id to the notice's end). An entry is dropped 30 days after
// its notice ended, so the list does not grow for ever. Important notices are never stored: closing one
// hides it only until the next start.
import { errorText } from '../errorText';
import { parseIsoTime } from '../isoTime';
import { readJson, writeTextOrThrow } from '../storage';

export const DISMISSED_KEY = 'vkt_dismissed_notices';
const KEPT_AFTER_END_MS = 30 * 86400000;

const closedThisRun = new Set<string>();

export function storedDismissals(now: number): Record<string, string> {
  const stored = readJson(DISMISSED_KEY);
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return {};
  const kept: Record<string, string> = {};
  for (const [id, end] of Object.entries(stored as Record<string, unknown>)) {
    const endMs = parseIsoTime(end);
    if (endMs !== null && endMs >= now - KEPT_AFTER_END_MS) kept[id] = end as string;
  }
  return kept;
}

export function closedNotices(now: number): Set<string> {
  return new Set([...Object.keys(storedDismissals(now)), ...closedThisRun]);
}

// Remembers a closed notice; one that can't be stored stays hidden for this run.
export function dismissNotice(notice: { id: string; level: string; end: string }, now: number): void {
  closedThisRun.add(notice.id);
  if (notice.level === 'important') return;
  try {
    writeTextOrThrow(DISMISSED_KEY, JSON.stringify({ ...storedDismissals(now), [notice.id]: notice.end }));
  } catch (error) {
    console.warn("[Notices] Couldn't remember a closed notice:", errorText(error));
  }
}

// For tests: a new start of the app.
export function forgetClosedThisRun(): void {
  closedThisRun.clear();
}
