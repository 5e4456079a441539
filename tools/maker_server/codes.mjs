// The codes and delete keys the services hand out, in the forms the configurator checks: "S-XXXX-XXXX" for
// shares, "D-XXXX-XXXX" for support uploads (X from 31 characters without 0, 1, I, L and O), and delete
// keys of 32 URL-safe base64 characters.
import { randomBytes, randomInt } from 'node:crypto';

const ALPHABET = '23456789ABCDEFGHJKMNPQRSTUVWXYZ';

function group() {
  let text = '';
  for (let i = 0; i < 4; i += 1) text += ALPHABET[randomInt(ALPHABET.length)];
  return text;
}

// A fresh code with this prefix that `taken` (a Map or Set) does not hold yet.
export function newCode(prefix, taken) {
  for (;;) {
    const code = `${prefix}-${group()}-${group()}`;
    if (!taken.has(code)) return code;
  }
}

export function newDeleteKey() {
  return randomBytes(24).toString('base64url');
}

export const DAY_MS = 24 * 60 * 60 * 1000;
