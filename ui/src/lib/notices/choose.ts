// Which notices this app shows now: not ended, not closed, meant for this app, pedal and system; the most
// important first, then the newest; three at most.
import { parseVersion } from '../versions';
import { compareNumbers, versionNumbers, type Notice, type NoticeLevel, type VersionRange } from './check';

export const SHOWN_MOST = 3;
export const BUILD = 'customer';
// setTimeout's longest delay; a later end would fire at once.
export const LONGEST_TIMER_MS = 2147483647;
const RECHECK_AFTER_END_MS = 1000;

export interface NoticeContext {
  now: number;
  appVersion: string | null;
  firmwareVersion: string | null;
  os: string | null;
  closed: ReadonlySet<string>;
}

const LEVEL_ORDER: Record<NoticeLevel, number> = { important: 0, warning: 1, info: 2 };

// Inclusive; "v1.2.3-beta" counts as 1.2.3, and an unknown or unreadable version never matches.
function inRange(version: string | null, range: VersionRange | undefined): boolean {
  if (!range) return true;
  if (version === null) return false;
  let numbers: number[];
  try {
    const { major, minor, patch } = parseVersion(version);
    numbers = [major, minor, patch];
  } catch {
    return false;
  }
  if (range.min !== undefined && compareNumbers(numbers, versionNumbers(range.min)) < 0) return false;
  if (range.max !== undefined && compareNumbers(numbers, versionNumbers(range.max)) > 0) return false;
  return true;
}

function meantForUs(notice: Notice, context: NoticeContext): boolean {
  const { targets } = notice;
  if (!targets) return true;
  if (!inRange(context.appVersion, targets.app)) return false;
  if (!inRange(context.firmwareVersion, targets.firmware)) return false;
  if (targets.os && (context.os === null || !targets.os.includes(context.os))) return false;
  if (targets.builds && !targets.builds.includes(BUILD)) return false;
  return true;
}

export function chooseNotices(notices: readonly Notice[], context: NoticeContext): Notice[] {
  return notices
    .filter((notice) => notice.endMs > context.now && !context.closed.has(notice.id) && meantForUs(notice, context))
    .sort(
      (a, b) =>
        LEVEL_ORDER[a.level] - LEVEL_ORDER[b.level] || b.startMs - a.startMs || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
    )
    .slice(0, SHOWN_MOST);
}

// When to choose again so that the first shown notice to end disappears; null when none is shown.
export function nextChoiceDelay(shown: readonly Notice[], now: number): number | null {
  if (shown.length === 0) return null;
  const earliest = Math.min(...shown.map((notice) => notice.endMs));
  return Math.min(LONGEST_TIMER_MS, Math.max(0, earliest - now) + RECHECK_AFTER_END_MS);
}
