// What the curve editor holds while it is open, and each thing the user can do to it, as pure functions of
// that state. The editor works on its own copy of the points: nothing reaches the edited profile before
// "Apply to Config".
import {
  DEFAULT_FACTOR,
  isAnchoredEnd,
  moveNode,
  nodeIndexes,
  nudgeNode,
  OUTPUT_MAX,
  presetCurve,
  type MoveOptions,
  type NodeCount,
  type PresetId,
  type PresetInUse,
  type Smoothing,
} from './curves';

export interface EditorState {
  // The curve the editor was opened with, and the working points.
  opened: readonly number[];
  points: readonly number[];
  nodeCount: NodeCount;
  smoothing: Smoothing;
  anchors: boolean;
  preset: PresetInUse;
  factor: number;
  dragged: number | null;
  focused: number | null;
}

export function openEditor(curve: readonly number[]): EditorState {
  return {
    opened: [...curve],
    points: [...curve],
    nodeCount: 17,
    smoothing: 'medium',
    anchors: true,
    preset: 'custom',
    factor: DEFAULT_FACTOR,
    dragged: null,
    focused: null,
  };
}

export function moveOptions(state: EditorState): MoveOptions {
  return { nodes: nodeIndexes(state.nodeCount), smoothing: state.smoothing, anchors: state.anchors };
}

// A node that the user may drag or focus: anchored ends may be neither.
export function isMovable(state: EditorState, index: number): boolean {
  return nodeIndexes(state.nodeCount).includes(index) && !isAnchoredEnd(index, state.anchors);
}

// Keeps the focused node only while it is still a node that may move.
function settled(state: EditorState): EditorState {
  return state.focused !== null && !isMovable(state, state.focused) ? { ...state, focused: null } : state;
}

export function withNodeCount(state: EditorState, nodeCount: NodeCount): EditorState {
  return settled({ ...state, nodeCount });
}

export function withAnchors(state: EditorState, anchors: boolean): EditorState {
  return settled({ ...state, anchors });
}

export function withSmoothing(state: EditorState, smoothing: Smoothing): EditorState {
  return { ...state, smoothing };
}

export function withPreset(state: EditorState, preset: PresetId): EditorState {
  return { ...state, preset, points: presetCurve(preset, state.factor, nodeIndexes(state.nodeCount)) };
}

// An accepted factor shapes the preset in use again; a custom or linear curve does not depend on it.
export function withFactor(state: EditorState, factor: number): EditorState {
  const next = { ...state, factor };
  return state.preset === 'custom' || state.preset === 'linear' ? next : withPreset(next, state.preset);
}

export function withFocus(state: EditorState, focused: number | null): EditorState {
  return settled({ ...state, focused });
}

export function nudged(state: EditorState, index: number, direction: 1 | -1): EditorState {
  if (!isMovable(state, index)) return state;
  return { ...state, preset: 'custom', points: nudgeNode(state.points, index, direction, moveOptions(state)) };
}

export function dragStarted(state: EditorState, index: number): EditorState {
  if (!isMovable(state, index)) return state;
  return { ...state, dragged: index, focused: index, preset: 'custom' };
}

export function dragEnded(state: EditorState): EditorState {
  return { ...state, dragged: null };
}

// The points while dragging: always one move from the points the drag started with.
export function draggedPoints(state: EditorState, base: readonly number[], value: number): number[] {
  if (state.dragged === null) return [...state.points];
  return moveNode(base, state.dragged, value, moveOptions(state));
}

// The output at a height in the plot, measured from its top.
export function valueAtHeight(y: number, height: number): number {
  if (height <= 0) return 0;
  const clamped = Math.min(height, Math.max(0, y));
  return Math.round((1 - clamped / height) * OUTPUT_MAX);
}

export const percentOfOutput = (value: number) => `${Math.round((value / OUTPUT_MAX) * 100)}%`;
export const percentOfInput = (index: number) => `${Number(((index / 16) * 100).toFixed(2))}%`;
