import type { Frame } from './types';

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

// A value between a and b at share t (0 … 1): numbers on the straight line, lists and objects member by
// member, anything else (flags, texts, a member only one side has) from the nearer side.
export function blend(a: unknown, b: unknown, t: number): unknown {
  if (typeof a === 'number' && typeof b === 'number') return a + (b - a) * t;
  if (Array.isArray(a) && Array.isArray(b) && a.length === b.length) return a.map((item, i) => blend(item, b[i], t));
  if (isObject(a) && isObject(b)) {
    const out: Record<string, unknown> = {};
    for (const key of new Set([...Object.keys(a), ...Object.keys(b)])) {
      out[key] = key in a && key in b ? blend(a[key], b[key], t) : t < 0.5 ? a[key] : b[key];
    }
    return out;
  }
  return t < 0.5 ? a : b;
}

// The frame at a travel from a sweep ordered by travel: found by binary search and blended between its two
// neighbours; outside the sweep, its first or last frame.
export function frameAt(frames: readonly Frame[], travelDeg: number): Frame | null {
  if (frames.length === 0) return null;
  const first = frames[0] as Frame;
  const last = frames[frames.length - 1] as Frame;
  if (travelDeg <= first.travelDeg) return first;
  if (travelDeg >= last.travelDeg) return last;
  let low = 0;
  let high = frames.length - 1;
  while (high - low > 1) {
    const middle = (low + high) >> 1;
    if ((frames[middle] as Frame).travelDeg <= travelDeg) low = middle;
    else high = middle;
  }
  const before = frames[low] as Frame;
  const after = frames[high] as Frame;
  const span = after.travelDeg - before.travelDeg;
  if (span <= 0) return before;
  return { ...(blend(before, after, (travelDeg - before.travelDeg) / span) as Frame), travelDeg };
}

// The travel at which the sweep first needs a foot force: straight between frames, the first frame's travel
// below it and the last one's above it.
export function travelForForce(frames: readonly Frame[], footKgf: number): number | null {
  const usable = frames.filter((frame) => typeof frame.footKgf === 'number');
  if (usable.length === 0) return null;
  const first = usable[0] as Frame;
  if (footKgf <= (first.footKgf as number)) return first.travelDeg;
  for (let i = 1; i < usable.length; i++) {
    const a = usable[i - 1] as Frame;
    const b = usable[i] as Frame;
    const fa = a.footKgf as number;
    const fb = b.footKgf as number;
    if (footKgf <= fb) return fb === fa ? b.travelDeg : a.travelDeg + ((footKgf - fa) / (fb - fa)) * (b.travelDeg - a.travelDeg);
  }
  return (usable[usable.length - 1] as Frame).travelDeg;
}

export const clampTravel = (travelDeg: number, limitDeg: number | undefined): number =>
  Math.min(Math.max(0, travelDeg), typeof limitDeg === 'number' && limitDeg >= 0 ? limitDeg : travelDeg);

// "matrix(a b c d e f)" for six numbers; a text transform as it is.
export function transformText(transform: unknown): string | null {
  if (typeof transform === 'string') return transform;
  if (Array.isArray(transform) && transform.length === 6 && transform.every((n) => typeof n === 'number' && Number.isFinite(n))) {
    return `matrix(${transform.join(' ')})`;
  }
  return null;
}
