// The output a profile would give for a raw reading, as the pedal computes it: the calibration maps the
// reading onto 0..1, and the curve's 17 points are interpolated at that input.

export function normalisedInput(raw: number, offset: number, scale: number): number {
  if (raw < offset || scale === 0) return 0;
  return Math.min(1, Math.max(0, (raw - offset) / scale));
}

export function curveOutput(points: readonly number[] | undefined, raw: number, offset: number, scale: number): number {
  if (!points || points.length === 0 || scale === 0) return 0;
  if (raw < offset) return points[0]!;
  const x = normalisedInput(raw, offset, scale) * (points.length - 1);
  const low = points[Math.floor(x)] ?? 0;
  const high = points[Math.ceil(x)] ?? low;
  return Math.min(65535, Math.max(0, Math.round(low + (high - low) * (x - Math.floor(x)))));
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
