// Share codes: "S-" and two groups of four characters from an alphabet without look-alikes (no 0, 1, I, L, O).
export const SHARE_CODE_ALPHABET = '23456789ABCDEFGHJKMNPQRSTUVWXYZ';

const CODE = /^S-[23456789ABCDEFGHJKMNPQRSTUVWXYZ]{4}-[23456789ABCDEFGHJKMNPQRSTUVWXYZ]{4}$/;
const EIGHT = /^[23456789ABCDEFGHJKMNPQRSTUVWXYZ]{8}$/;

export function isShareCode(text: unknown): text is string {
  return typeof text === 'string' && CODE.test(text);
}

// What a person types ("s abcd efgh", "sabcdefgh", "ABCD-EFGH") in the one form the server knows, or null
// when it cannot be a code.
export function normalizeShareCode(typed: string): string | null {
  let text = typed.trim().toUpperCase();
  text = text.replace(/^S[ -]/, '');
  text = text.replace(/[ -]/g, '');
  if (text.length === 9 && text.startsWith('S')) text = text.slice(1);
  if (!EIGHT.test(text)) return null;
  return `S-${text.slice(0, 4)}-${text.slice(4)}`;
}
