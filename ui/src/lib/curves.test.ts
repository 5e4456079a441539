import { describe, expect, it } from 'vitest';

import {
  isLinear,
  linearCurve,
  moveNode,
  nodeIndexes,
  nudgeNode,
  parseFactor,
  presetCurve,
  reinterpolate,
  type MoveOptions,
  type PresetId,
} from './curves';

const ALL = nodeIndexes(17);
const options = (change: Partial<MoveOptions> = {}): MoveOptions => ({ nodes: ALL, smoothing: 'off', anchors: true, ...change });
const flat = (value: number) => Array.from({ length: 17 }, () => value);
// Steeper than the smoothing's steps between neighbours, so that the monotone repair leaves a move alone.
const steep = () => Array.from({ length: 17 }, (_, i) => Math.min(65535, i * 4200));

describe('curves and nodes', () => {
  it('has the linear curve 0, 4096, 8192, …, 65535', () => {
    expect(linearCurve()).toEqual([
      0, 4096, 8192, 12288, 16384, 20480, 24576, 28672, 32768, 36863, 40959, 45055, 49151, 53247, 57343, 61439, 65535,
    ]);
  });

  it.each([
    { name: 'the linear curve', points: linearCurve(), linear: true },
    { name: 'points up to 1 off the line', points: linearCurve().map((_, i) => Math.min(65535, Math.floor((i / 16) * 65535) + (i % 2))), linear: true },
    { name: 'one point 2 off the line', points: linearCurve().map((p, i) => (i === 8 ? p + 2 : p)), linear: false },
    { name: 'a curve of 16 points', points: linearCurve().slice(1), linear: false },
  ])('counts $name as linear: $linear', ({ points, linear }) => expect(isLinear(points)).toBe(linear));

  it.each([
    { count: 5 as const, nodes: [0, 4, 8, 12, 16] },
    { count: 9 as const, nodes: [0, 2, 4, 6, 8, 10, 12, 14, 16] },
    { count: 17 as const, nodes: ALL },
  ])('has the nodes $nodes for $count nodes', ({ count, nodes }) => {
    expect(nodeIndexes(count)).toEqual(nodes);
    if (count === 17) expect(nodes).toEqual(Array.from({ length: 17 }, (_, i) => i));
  });

  it('fills the points between nodes with straight lines and keeps the nodes', () => {
    const points = flat(0);
    points[4] = 1000;
    points[8] = 1003;
    points[2] = 50_000;
    expect(reinterpolate(points, [0, 4, 8, 12, 16])).toEqual([0, 250, 500, 750, 1000, 1001, 1002, 1002, 1003, 752, 502, 251, 0, 0, 0, 0, 0]);
  });
});

describe('moving a node', () => {
  it('carries the move to the neighbouring nodes by the Gaussian of the smoothing, ends held by the anchors', () => {
    const base = steep();
    const moved = moveNode(base, 8, base[8]! + 10_000, options({ smoothing: 'medium' }));
    // σ² = 2: exp(-1/4) and exp(-1) of 10,000 for one and two nodes away.
    const raised = moved.map((point, i) => point - base[i]!);
    expect(raised.slice(6, 11)).toEqual([3679, 7788, 10_000, 7788, 3679]);
    expect([raised[0], raised[16]]).toEqual([0, 0]);
    expect(raised[1]).toBe(Math.round(10_000 * Math.exp(-49 / 4)));
  });

  it.each([
    { smoothing: 'low' as const, next: Math.round(2000 * Math.exp(-1 / 1.6)) },
    { smoothing: 'medium' as const, next: Math.round(2000 * Math.exp(-1 / 4)) },
    { smoothing: 'high' as const, next: Math.round(2000 * Math.exp(-1 / 10)) },
    { smoothing: 'off' as const, next: 0 },
  ])('moves the next node by $next of 2000 with $smoothing smoothing', ({ smoothing, next }) => {
    const base = steep();
    const moved = moveNode(base, 8, base[8]! + 2000, options({ smoothing }));
    expect([moved[7]! - base[7]!, moved[9]! - base[9]!]).toEqual([next, next]);
  });

  it('weighs neighbours by their distance in the node list, not in points', () => {
    const base = steep();
    const moved = moveNode(base, 8, base[8]! + 10_000, options({ nodes: nodeIndexes(5), smoothing: 'medium' }));
    expect([moved[4]! - base[4]!, moved[12]! - base[12]!]).toEqual([7788, 7788]);
    // The points between nodes follow the straight line.
    expect(moved[6]).toBe(Math.round((moved[4]! + moved[8]!) / 2));
  });

  it('keeps the nodes that follow within the output range, even from a curve read out of range', () => {
    const base = flat(60_000);
    base[9] = 66_000;
    const moved = moveNode(base, 8, 65_535, options({ smoothing: 'medium' }));
    expect(moved[9]).toBe(65_535);
    expect(moved[7]).toBe(60_000 + Math.round(5_535 * Math.exp(-1 / 4)));
  });

  it('makes the nodes monotone: lowers the nodes to the left and raises the nodes to the right', () => {
    const base = linearCurve();
    const down = moveNode(base, 4, 5000, options());
    // Nodes 1 to 3 were above 5000 and come down to it; node 0 is below and stays.
    expect(down.slice(0, 6)).toEqual([0, 4096, 5000, 5000, 5000, 20480]);
    const up = moveNode(base, 12, 60_000, options());
    expect(up.slice(12)).toEqual([60_000, 60_000, 60_000, 61_439, 65_535]);
  });

  it('applies the monotone repair to the anchored ends too', () => {
    const base = linearCurve();
    base[0] = 10_000;
    base[16] = 50_000;
    expect(moveNode(base, 4, 3000, options())[0]).toBe(3000);
    expect(moveNode(base, 15, 60_000, options())[16]).toBe(60_000);
  });

  it('walks the repair to the end of the curve: a dip far from the moved node comes up too', () => {
    const base = linearCurve();
    base[14] = 1000;
    const moved = moveNode(base, 2, 9000, options());
    expect(moved[14]).toBe(moved[13]);
    expect(moved[15]).toBe(61_439);
  });

  it('nudges a node by 655 within the output range', () => {
    const base = linearCurve();
    expect(nudgeNode(base, 8, 1, options())[8]).toBe(32_768 + 655);
    expect(nudgeNode(base, 8, -1, options())[8]).toBe(32_768 - 655);
    expect(nudgeNode(base, 16, 1, options({ anchors: false }))[16]).toBe(65_535);
    expect(nudgeNode(base, 0, -1, options({ anchors: false }))[0]).toBe(0);
  });

  it('refuses to move a point that is not a node', () => {
    expect(() => moveNode(linearCurve(), 3, 0, options({ nodes: nodeIndexes(5) }))).toThrow();
  });
});

describe('presets', () => {
  it.each<{ preset: PresetId; factor: number; count: 5 | 9 | 17; points: Partial<Record<number, number>> }>([
    { preset: 'linear', factor: 7, count: 17, points: { 0: 0, 1: 4096, 8: 32768, 15: 61439, 16: 65535 } },
    { preset: 'exp', factor: 2, count: 17, points: { 4: 4096, 8: 16384, 12: 36863 } },
    { preset: 'log', factor: 2, count: 17, points: { 4: 28672, 8: 49151, 12: 61439 } },
    { preset: 's-curve', factor: 2, count: 17, points: { 4: 8192, 8: 32768, 12: 57343, 0: 0, 16: 65535 } },
    { preset: 'exp', factor: 1.5, count: 17, points: { 4: Math.round(0.25 ** 1.5 * 65535) } },
  ])('$preset with factor $factor', ({ preset, factor, count, points }) => {
    const curve = presetCurve(preset, factor, nodeIndexes(count));
    for (const [index, value] of Object.entries(points)) expect(curve[Number(index)], `point ${index}`).toBe(value);
  });

  it('keeps the shape only at the nodes with 5 nodes: Progressive 2 is straight between 0, 4096, 16384, 36863, 65535', () => {
    const curve = presetCurve('exp', 2, nodeIndexes(5));
    expect([0, 4, 8, 12, 16].map((i) => curve[i])).toEqual([0, 4096, 16384, 36863, 65535]);
    expect(curve.slice(0, 5)).toEqual([0, 1024, 2048, 3072, 4096]);
    expect(curve[10]).toBe(Math.round((16384 + 36863) / 2));
  });
});

describe('the aggressiveness factor as typed', () => {
  it.each([
    { text: '2', value: 2 },
    { text: '1', value: 1 },
    { text: '10', value: 10 },
    { text: '2.5', value: 2.5 },
    { text: '2,5', value: 2.5 },
    { text: ' 3 ', value: 3 },
    { text: '3.', value: 3 },
    { text: '0.5', value: null },
    { text: '10.1', value: null },
    { text: '', value: null },
    { text: '.', value: null },
    { text: 'abc', value: null },
    { text: '1e1', value: null },
    { text: '-2', value: null },
    { text: '2,5,1', value: null },
  ])('reads "$text" as $value', ({ text, value }) => expect(parseFactor(text)).toBe(value));
});
