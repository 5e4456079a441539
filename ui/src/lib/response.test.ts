import { describe, expect, it } from 'vitest';

import {
  customResponseText,
  keepAskingForReference,
  presetFacts,
  presetName,
  referenceDebugText,
  referenceStateText,
  RESPONSE_PRESETS,
  responseFor,
  sameResponse,
} from './response';

const custom = { preset: 255, filterOrder: 3, filterFs: 20, average: [2, 4, 8] as [number, number, number] };

describe('pedal response presets', () => {
  it.each([
    { id: 0, name: 'Fast' },
    { id: 2, name: 'Smooth' },
    { id: 255, name: 'Custom' },
    { id: 7, name: 'Unknown (7)' },
  ])('preset $id is "$name"', ({ id, name }) => {
    expect(presetName(id)).toBe(name);
  });

  it('describes a preset and writes it with averages of 4', () => {
    expect(presetFacts(RESPONSE_PRESETS[0]!)).toBe('~1,000 updates/s · ~2-3 ms delay');
    expect(responseFor(RESPONSE_PRESETS[2]!)).toEqual({ preset: 2, filterOrder: 3, filterFs: 13, average: [4, 4, 4] });
    expect(customResponseText(custom)).toBe(
      'Your pedals use a custom response: sinc3 FS 20, average 2 / 4 / 8 (clutch / brake / throttle).',
    );
  });

  it.each([
    { name: 'the same preset, other filter fields', a: { ...custom, preset: 1 }, b: { ...custom, preset: 1, filterFs: 2 }, same: true },
    { name: 'another preset', a: { ...custom, preset: 1 }, b: { ...custom, preset: 0 }, same: false },
    { name: 'equal custom responses', a: custom, b: { ...custom, average: [2, 4, 8] as [number, number, number] }, same: true },
    { name: 'custom responses with another average', a: custom, b: { ...custom, average: [2, 4, 9] as [number, number, number] }, same: false },
    { name: 'custom responses with another order', a: custom, b: { ...custom, filterOrder: 4 }, same: false },
  ])('$name: $same', ({ a, b, same }) => {
    expect(sameResponse(a, b)).toBe(same);
  });
});

describe('reading reference', () => {
  it.each([
    { state: 0, text: 'not measured yet', poll: true },
    { state: 1, text: "not needed (1.1.0's filter)", poll: false },
    { state: 2, text: 'measured', poll: false },
    { state: 3, text: 'bench values', poll: true },
    { state: 9, text: 'unknown (9)', poll: false },
  ])('state $state: "$text", asked again: $poll', ({ state, text, poll }) => {
    expect(referenceStateText(state)).toBe(text);
    expect(keepAskingForReference(state)).toBe(poll);
  });

  it('writes the debug line', () => {
    expect(referenceDebugText(3, [-1843, 2671, -412])).toBe('State 3 (bench values), offsets Clutch -1843 / Brake 2671 / Throttle -412');
  });
});
