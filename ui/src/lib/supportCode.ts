// The pedal's support code: its identifier hashed with 64-bit FNV-1a, so that support can tell pedals apart
// without seeing their serial numbers.
const OFFSET_BASIS = 14695981039346656037n;
const PRIME = 1099511628211n;
const MASK = (1n << 64n) - 1n;

// Pairs of hex digits are the bytes; separators and pairs that are not hex are skipped.
export function identifierBytes(identifier: string): number[] {
  const digits = identifier.replace(/[:\-\s]/g, '');
  const bytes: number[] = [];
  for (let at = 0; at + 1 < digits.length; at += 2) {
    const pair = digits.slice(at, at + 2);
    if (/^[0-9a-fA-F]{2}$/.test(pair)) bytes.push(parseInt(pair, 16));
  }
  return bytes;
}

export function fnv1a64(bytes: number[]): bigint {
  let hash = OFFSET_BASIS;
  for (const byte of bytes) hash = ((hash ^ BigInt(byte)) * PRIME) & MASK;
  return hash;
}

// "89AB-CDEF-0123-4567": the hash as 16 upper-case hex digits in groups of four.
export function supportCode(identifier: string): string {
  const hex = fnv1a64(identifierBytes(identifier)).toString(16).toUpperCase().padStart(16, '0');
  return hex.match(/.{4}/g)!.join('-');
}
