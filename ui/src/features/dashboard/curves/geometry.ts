// Curve plots draw in a 100 × 100 box: x is the input in per cent, y grows downwards from 100 % output.
import { OUTPUT_MAX } from '../../../lib/curves';

export const xOf = (index: number, count: number) => (index / (count - 1)) * 100;
export const yOf = (value: number) => (1 - value / OUTPUT_MAX) * 100;

const round = (value: number) => Math.round(value * 100) / 100;

export function linePath(points: readonly number[]): string {
  return points.map((point, i) => `${i === 0 ? 'M' : 'L'}${round(xOf(i, points.length))} ${round(yOf(point))}`).join(' ');
}

export function areaPath(points: readonly number[]): string {
  return `${linePath(points)} L100 100 L0 100 Z`;
}

export const GRID_STEPS = [10, 20, 30, 40, 50, 60, 70, 80, 90];
export const AXIS_LABELS = [0, 25, 50, 75, 100];
