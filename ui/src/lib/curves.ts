// The response curve model: 17 points, point i being the output (0 … 65535) at input i/16. The editor moves
// a subset of the points, its nodes, and fills the points between them with straight lines.

export const CURVE_POINTS = 17;
export const OUTPUT_MAX = 65535;
const LAST = CURVE_POINTS - 1;

export type NodeCount = 5 | 9 | 17;
export const NODE_COUNTS: readonly NodeCount[] = [5, 9, 17];

export type Smoothing = 'off' | 'low' | 'medium' | 'high';
export const SMOOTHINGS: readonly Smoothing[] = ['off', 'low', 'medium', 'high'];
// σ² of the Gaussian that carries a node's move to its neighbouring nodes.
export const SMOOTHING_SPREAD: Record<Smoothing, number> = { off: 0, low: 0.8, medium: 2, high: 5 };

export type PresetId = 'linear' | 'exp' | 'log' | 's-curve';
export type PresetInUse = PresetId | 'custom';
export const PRESETS: readonly { id: PresetId; label: string }[] = [
  { id: 'linear', label: 'Linear' },
  { id: 'exp', label: 'Progressive' },
  { id: 'log', label: 'Degressive' },
  { id: 's-curve', label: 'S-Curve' },
];

export const FACTOR_MIN = 1;
export const FACTOR_MAX = 10;
export const DEFAULT_FACTOR = 1.5;
// About 1 % of the output range: one press of an arrow key.
export const NUDGE_STEP = 655;

export const clampOutput = (value: number) => Math.min(OUTPUT_MAX, Math.max(0, value));

const linearValue = (i: number) => (i / LAST) * OUTPUT_MAX;

export function linearCurve(): number[] {
  return Array.from({ length: CURVE_POINTS }, (_, i) => Math.round(linearValue(i)));
}

// Within 1 of the straight line everywhere: the pedal's own rounding of a linear curve still counts.
export function isLinear(points: readonly number[]): boolean {
  return points.length === CURVE_POINTS && points.every((point, i) => Math.abs(point - linearValue(i)) <= 1);
}

export function sameCurve(a: readonly number[], b: readonly number[]): boolean {
  return a.length === b.length && a.every((point, i) => point === b[i]);
}

// The point indexes that are nodes: 0, 4, 8, 12, 16 for 5 nodes; every even index for 9; all for 17.
export function nodeIndexes(count: NodeCount): number[] {
  return Array.from({ length: count }, (_, k) => (k * LAST) / (count - 1));
}

export function isAnchoredEnd(index: number, anchors: boolean): boolean {
  return anchors && (index === 0 || index === LAST);
}

// Straight lines between neighbouring nodes; the nodes keep their values.
export function reinterpolate(points: readonly number[], nodes: readonly number[]): number[] {
  const result = [...points];
  for (let n = 0; n + 1 < nodes.length; n++) {
    const a = nodes[n]!;
    const b = nodes[n + 1]!;
    for (let i = a + 1; i < b; i++) result[i] = Math.round(points[a]! + ((points[b]! - points[a]!) * (i - a)) / (b - a));
  }
  return result;
}

export interface MoveOptions {
  nodes: readonly number[];
  smoothing: Smoothing;
  anchors: boolean;
}

// Moves the node at point index `index` to `value`, starting from `base`. Its neighbouring nodes follow by
// a Gaussian of their distance in the node list, the nodes are then made monotone outwards from the moved
// one (the anchored ends too), and the points between nodes are filled again. A drag is one such move from
// the points it started with.
export function moveNode(base: readonly number[], index: number, value: number, { nodes, smoothing, anchors }: MoveOptions): number[] {
  const position = nodes.indexOf(index);
  if (position < 0) throw new Error(`point ${index} is not a node`);
  const points = [...base];
  const delta = value - base[index]!;
  const spread = SMOOTHING_SPREAD[smoothing];
  if (spread > 0) {
    nodes.forEach((node, m) => {
      if (m === position || isAnchoredEnd(node, anchors)) return;
      const weight = Math.exp(-((m - position) ** 2) / (2 * spread));
      points[node] = clampOutput(Math.round(base[node]! + delta * weight));
    });
  }
  points[index] = value;
  for (let m = position - 1; m >= 0; m--) {
    const node = nodes[m]!;
    const right = points[nodes[m + 1]!]!;
    if (points[node]! > right) points[node] = right;
  }
  for (let m = position + 1; m < nodes.length; m++) {
    const node = nodes[m]!;
    const left = points[nodes[m - 1]!]!;
    if (points[node]! < left) points[node] = left;
  }
  return reinterpolate(points, nodes);
}

// One arrow-key press on a node: a move from the current points by ±NUDGE_STEP, kept within the range.
export function nudgeNode(points: readonly number[], index: number, direction: 1 | -1, options: MoveOptions): number[] {
  return moveNode(points, index, clampOutput(points[index]! + direction * NUDGE_STEP), options);
}

function presetValue(preset: PresetId, t: number, factor: number): number {
  switch (preset) {
    case 'linear':
      return t;
    case 'exp':
      return t ** factor;
    case 'log':
      return 1 - (1 - t) ** factor;
    case 's-curve':
      return t < 0.5 ? 0.5 * (2 * t) ** factor : 1 - 0.5 * (2 * (1 - t)) ** factor;
  }
}

// The preset's shape sampled at the nodes, straight between them: with fewer than 17 nodes the shape holds
// only at the nodes.
export function presetCurve(preset: PresetId, factor: number, nodes: readonly number[]): number[] {
  const shape = Array.from({ length: CURVE_POINTS }, (_, i) => Math.round(presetValue(preset, i / LAST, factor) * OUTPUT_MAX));
  return reinterpolate(shape, nodes);
}

// The aggressiveness factor as typed: a number from 1 to 10 (a comma may stand for the decimal point), or
// null for anything else, which the field ignores while the user types.
export function parseFactor(text: string): number | null {
  const normalised = text.trim().replace(',', '.');
  if (!/^(\d+\.?\d*|\.\d+)$/.test(normalised)) return null;
  const value = Number(normalised);
  return value >= FACTOR_MIN && value <= FACTOR_MAX ? value : null;
}
