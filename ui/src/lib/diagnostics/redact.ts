// Removes what identifies the user or the pedal from a text before the user sees it, and so before anything
// can be sent: pedal identifiers, the home folder and the login name.

export interface PersonalDetails {
  home: string | null;
  user: string | null;
  // Paths and names compare case-insensitively everywhere but on Linux.
  os: string;
}

export const PEDAL_UID_MARK = '<pedal-uid>';
export const HOME_MARK = '~';
export const USER_MARK = '<user>';

// Twelve hex pairs joined by ":" or "-", or 24 hex digits, not part of a longer run of letters or digits.
const PEDAL_UID = /(?<![A-Za-z0-9])(?:[0-9A-Fa-f]{2}(?:[:-][0-9A-Fa-f]{2}){11}|[0-9A-Fa-f]{24})(?![A-Za-z0-9])/g;

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// "/home/ana", "\home\ana" and, as JSON writes it, "\\home\\ana": the longest first, so that one spelling
// never leaves half of another behind.
export function homeSpellings(home: string): string[] {
  const bare = home.replace(/[\\/]+$/, '');
  if (bare.length <= 1) return [];
  const forward = bare.replace(/\\/g, '/');
  const back = bare.replace(/\//g, '\\');
  const doubled = back.replace(/\\/g, '\\\\');
  return [...new Set([doubled, back, forward, bare])].sort((a, b) => b.length - a.length);
}

export function redact(text: string, personal: PersonalDetails): string {
  const flags = personal.os === 'linux' ? 'gu' : 'giu';
  let result = text.replace(PEDAL_UID, PEDAL_UID_MARK);
  const spellings = personal.home ? homeSpellings(personal.home) : [];
  if (spellings.length > 0) result = result.replace(new RegExp(spellings.map(escape).join('|'), flags), HOME_MARK);
  const user = personal.user ?? '';
  if (user.length >= 2) {
    result = result.replace(new RegExp(`(?<![\\p{L}\\p{N}_])${escape(user)}(?![\\p{L}\\p{N}_])`, flags), USER_MARK);
  }
  return result;
}
