export const NAME_BYTES = 15;

// Empty names and the pedal's factory names read "Profile {slot}".
export function displayName(name: string | undefined, slot: number): string {
  const trimmed = (name ?? '').trim();
  if (trimmed === '' || trimmed === `Profile ${slot}` || trimmed === `Preset ${slot}`) return `Profile ${slot}`;
  return name!;
}

const encoder = new TextEncoder();

export function utf8Length(text: string): number {
  return encoder.encode(text).length;
}

// Keeps whole characters from the start while they fit in the pedal's 15 bytes of UTF-8, so that typing
// simply stops at the limit.
export function limitNameBytes(text: string, limit = NAME_BYTES): string {
  let kept = '';
  let bytes = 0;
  for (const character of text) {
    const size = utf8Length(character);
    if (bytes + size > limit) break;
    kept += character;
    bytes += size;
  }
  return kept;
}
