import type { Frame, Pedal, SolveAnswer, Transform } from './types';

// Back to front: what sits behind is drawn first.
export const DRAWING_ORDER = [
  'base', 'endStop', 'adjuster', 'loadCell', 'spacers', 'padGap', 'spring2', 'spring1', 'plunger', 'spring',
  'returnSpring', 'bellCrank', 'tieRod', 'arm', 'face',
] as const;
export type PartName = (typeof DRAWING_ORDER)[number];

export type Matrix = [number, number, number, number, number, number];

const isMatrix = (value: unknown): value is Matrix =>
  Array.isArray(value) && value.length === 6 && value.every((n) => typeof n === 'number' && Number.isFinite(n));

// The parts to draw for a frame, in drawing order, each with its six numbers (a text transform is kept aside).
export function placedParts(frame: Frame | null, answer: SolveAnswer | null): { part: PartName; transform: Transform }[] {
  const all: Record<string, unknown> = { ...(answer?.staticRender ?? {}), ...(frame?.render ?? {}) };
  return DRAWING_ORDER.flatMap((part) => {
    const transform = all[part];
    return isMatrix(transform) || (typeof transform === 'string' && transform !== '') ? [{ part, transform: transform }] : [];
  });
}

// A stretched part's frame without its stretch, and the stretch: its end fittings keep their shape while
// the body between them grows and shrinks.
export function unstretched(matrix: Matrix): { matrix: Matrix; stretch: number } {
  const [a, b, c, d, e, f] = matrix;
  const stretch = Math.hypot(a, b);
  if (!(stretch > 0)) return { matrix, stretch: 1 };
  return { matrix: [a / stretch, b / stretch, c, d, e, f], stretch };
}

// The springs that are pressed solid: a pair binds at its weaker (blue) spring first.
export function overloadedSprings(pedal: Pedal, springs: unknown, overloaded: boolean): PartName[] {
  if (!overloaded) return [];
  if (pedal !== 'brake') return ['spring'];
  if (springs === 'HS') return ['spring2'];
  return ['spring1', 'spring2'];
}

// A spring's colour in the drawing from the build's spring choice.
export function springColour(pedal: Pedal, part: PartName, config: Record<string, unknown>): 'red' | 'blue' {
  if (pedal === 'brake') {
    const letters = typeof config.springs === 'string' ? config.springs : 'HS';
    const letter = part === 'spring2' ? letters[1] : letters[0];
    return letter === 'S' ? 'blue' : 'red';
  }
  return config.spring === 'blue' ? 'blue' : 'red';
}

export const applyMatrix = ([a, b, c, d, e, f]: Matrix, x: number, y: number): [number, number] => [a * x + c * y + e, b * x + d * y + f];

// Where a point of the drawing lies in a part's own frame (for brackets the base carries up to moving parts).
export function intoFrame([a, b, c, d, e, f]: Matrix, x: number, y: number): [number, number] | null {
  const det = a * d - b * c;
  if (Math.abs(det) < 1e-12) return null;
  const dx = x - e;
  const dy = y - f;
  return [(d * dx - c * dy) / det, (a * dy - b * dx) / det];
}
