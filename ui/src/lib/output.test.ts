import { describe, expect, it } from 'vitest';

import { linearCurve } from './curves';
import { curveOutput, previewOf, type InputMapping } from './output';

const OFFSET = 1_000_000;
const SCALE = 1_600_000;
// A curve whose points are easy to tell apart: point i is 1000 × i², and the last point is out of range.
const squares = Array.from({ length: 17 }, (_, i) => 1000 * i * i);

describe('the output of a curve for a raw reading', () => {
  it.each([
    { name: 'below the start point', raw: OFFSET - 1, input: 0, output: 0 },
    { name: 'at the start point (0 %)', raw: OFFSET, input: 0, output: 0 },
    { name: 'exactly on point 3', raw: OFFSET + 300_000, input: 3 / 16, output: 9000 },
    { name: 'a quarter of the way from point 3 to 4', raw: OFFSET + 325_000, input: 3.25 / 16, output: 10_750 },
    { name: 'half way from point 15 to 16, the output clamped', raw: OFFSET + 1_550_000, input: 15.5 / 16, output: 65_535 },
    { name: 'at the end point (100 %)', raw: OFFSET + SCALE, input: 1, output: 65_535 },
    { name: 'past the end point', raw: OFFSET + 3 * SCALE, input: 1, output: 65_535 },
  ])('$name', ({ raw, input, output }) => {
    const preview = previewOf(squares, raw, OFFSET, SCALE);
    expect(preview.input).toBeCloseTo(input, 10);
    expect(preview.output).toBe(output);
  });

  it('gives the first point below the start point, as the pedal does', () => {
    const raised = linearCurve().map((p) => p + 1000);
    raised[16] = 65535;
    expect(previewOf(raised, 0, OFFSET, SCALE)).toEqual({ input: 0, output: 1000 });
  });

  it.each([
    { name: 'no curve', points: undefined, scale: SCALE },
    { name: 'an empty curve', points: [], scale: SCALE },
    { name: 'a scale of 0', points: linearCurve(), scale: 0 },
  ])('gives 0 for $name', ({ points, scale }) => expect(curveOutput(points, OFFSET + 500_000, OFFSET, scale)).toBe(0));

  it('takes the input from the channel mapping when one is given, clamped to 0..1', () => {
    const half: InputMapping = () => 0.5;
    const beyond: InputMapping = () => 1.7;
    expect(previewOf(linearCurve(), OFFSET + 10, OFFSET, SCALE, half)).toEqual({ input: 0.5, output: 32768 });
    expect(previewOf(linearCurve(), OFFSET + 10, OFFSET, SCALE, beyond).output).toBe(65535);
    // Below the start point the mapping is not asked.
    expect(previewOf(linearCurve(), OFFSET - 10, OFFSET, SCALE, half)).toEqual({ input: 0, output: 0 });
  });
});
