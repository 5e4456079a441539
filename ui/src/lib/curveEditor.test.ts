import { describe, expect, it } from 'vitest';

import {
  dragStarted,
  draggedPoints,
  isMovable,
  nudged,
  openEditor,
  valueAtHeight,
  withAnchors,
  withFactor,
  withFocus,
  withNodeCount,
  withPreset,
  percentOfInput,
  percentOfOutput,
} from './curveEditor';
import { linearCurve, presetCurve, nodeIndexes } from './curves';

describe('the curve editor', () => {
  it('opens on the edited curve with 17 nodes, medium smoothing, anchors, no preset and factor 1.5', () => {
    const curve = linearCurve().map((p) => Math.round(p / 2));
    const state = openEditor(curve);
    expect(state).toMatchObject({ nodeCount: 17, smoothing: 'medium', anchors: true, preset: 'custom', factor: 1.5 });
    expect(state.points).toEqual(curve);
    expect(state.opened).toEqual(curve);
  });

  it.each([
    { name: 'an anchored end', index: 0, anchors: true, count: 17 as const, movable: false },
    { name: 'the other anchored end', index: 16, anchors: true, count: 17 as const, movable: false },
    { name: 'an end without anchors', index: 16, anchors: false, count: 17 as const, movable: true },
    { name: 'a point between nodes', index: 3, anchors: true, count: 5 as const, movable: false },
    { name: 'a node', index: 4, anchors: true, count: 5 as const, movable: true },
  ])('lets the user drag and focus $name: $movable', ({ index, anchors, count, movable }) => {
    const state = withNodeCount(withAnchors(openEditor(linearCurve()), anchors), count);
    expect(isMovable(state, index)).toBe(movable);
    expect(dragStarted(state, index).dragged).toBe(movable ? index : null);
    expect(withFocus(state, index).focused).toBe(movable ? index : null);
  });

  it('drops the focus from a node that the node count or the anchors turn into a fixed point', () => {
    const focused = withFocus(withAnchors(openEditor(linearCurve()), false), 16);
    expect(withAnchors(focused, true).focused).toBeNull();
    expect(withNodeCount(withFocus(openEditor(linearCurve()), 3), 5).focused).toBeNull();
  });

  it('changes the node count without changing the points', () => {
    const curve = linearCurve();
    curve[3] = 100;
    expect(withNodeCount(openEditor(curve), 5).points).toEqual(curve);
  });

  it('drags as one move from the points the drag started with, and marks the curve custom', () => {
    const state = dragStarted(withPreset(openEditor(linearCurve()), 'exp'), 8);
    expect(state.preset).toBe('custom');
    const base = state.points;
    const first = draggedPoints(state, base, 50_000);
    const back = draggedPoints({ ...state, points: first }, base, base[8]!);
    expect(back).toEqual([...base]);
  });

  it('nudges the focused node by 655 and marks the curve custom', () => {
    const state = withPreset(openEditor(linearCurve()), 'linear');
    const up = nudged(state, 8, 1);
    expect(up.points[8]).toBe(32_768 + 655);
    expect(up.preset).toBe('custom');
    expect(nudged(state, 0, 1)).toBe(state);
  });

  it('re-applies the preset in use when the factor changes, unless the curve is custom or linear', () => {
    const progressive = withPreset(withNodeCount(openEditor(linearCurve()), 5), 'exp');
    expect(withFactor(progressive, 3).points).toEqual(presetCurve('exp', 3, nodeIndexes(5)));
    const linear = withPreset(openEditor(linearCurve()), 'linear');
    expect(withFactor(linear, 3).points).toEqual(linear.points);
    const custom = nudged(progressive, 8, 1);
    expect(withFactor(custom, 3).points).toEqual(custom.points);
    expect(withFactor(custom, 3).factor).toBe(3);
  });

  it.each([
    { y: 0, value: 65535 },
    { y: -40, value: 65535 },
    { y: 200, value: 32768 },
    { y: 400, value: 0 },
    { y: 450, value: 0 },
  ])('reads the output $value at height $y of a 400 px plot', ({ y, value }) => expect(valueAtHeight(y, 400)).toBe(value));

  it('labels a node with its output and input in per cent', () => {
    expect(percentOfOutput(32768)).toBe('50%');
    expect(percentOfInput(1)).toBe('6.25%');
    expect(percentOfInput(8)).toBe('50%');
  });
});
