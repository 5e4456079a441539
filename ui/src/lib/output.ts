// The output a profile would give for a raw reading, as the pedal computes it: the calibration maps the
// reading onto 0..1, and the curve's 17 points are interpolated at that input.

// How a channel's raw reading becomes its input between the start point (offset) and the end point (offset +
// scale), before clamping to 0..1. Straight for every channel, unless the brake follows foot force on the
// pedal: then the brake's own mapping takes this place.
export type InputMapping = (raw: number, offset: number, scale: number) => number;

export const straightInput: InputMapping = (raw, offset, scale) => (raw - offset) / scale;

export function normalisedInput(raw: number, offset: number, scale: number, mapping: InputMapping = straightInput): number {
  if (raw < offset || scale === 0) return 0;
  return Math.min(1, Math.max(0, mapping(raw, offset, scale)));
}

// The output at an input of 0..1: straight between the two points around it.
export function outputAt(points: readonly number[], input: number): number {
  const x = input * (points.length - 1);
  const low = points[Math.floor(x)] ?? 0;
  const high = points[Math.ceil(x)] ?? low;
  return Math.min(65535, Math.max(0, Math.round(low + (high - low) * (x - Math.floor(x)))));
}

export interface Preview {
  input: number;
  output: number;
}

// Where a raw reading lands on a curve: below the start point at input 0 with the curve's first point.
export function previewOf(
  points: readonly number[] | undefined,
  raw: number,
  offset: number,
  scale: number,
  mapping: InputMapping = straightInput,
): Preview {
  if (!points || points.length === 0 || scale === 0) return { input: 0, output: 0 };
  if (raw < offset) return { input: 0, output: points[0]! };
  const input = normalisedInput(raw, offset, scale, mapping);
  return { input, output: outputAt(points, input) };
}

export function curveOutput(
  points: readonly number[] | undefined,
  raw: number,
  offset: number,
  scale: number,
  mapping: InputMapping = straightInput,
): number {
  return previewOf(points, raw, offset, scale, mapping).output;
}

const thousands = new Intl.NumberFormat('en-US');

export function withThousands(value: number): string {
  return thousands.format(value);
}

export function meterText(value: number): string {
  return `${withThousands(value)} / 65,535`;
}

export function meterPercent(value: number): string {
  return Math.min(100, Math.max(0, (value / 65535) * 100)).toFixed(2);
}
