import { describe, expect, test } from 'vitest';

import { defaultFirmAt, proposeSpacer, shareText, spacerOptions, spacerState } from './spacers';

const OPTIONS = [
  { lengthMm: 3, piecesMm: [3], footKgf: 140 },
  { lengthMm: 4, piecesMm: [3, 1], footKgf: 120 },
  { lengthMm: 5, piecesMm: [5], footKgf: 100 },
  { lengthMm: 6, piecesMm: [5, 1], footKgf: 90 },
  { lengthMm: 10, piecesMm: [8, 2], footKgf: 60 },
  { lengthMm: 11, piecesMm: [8, 2, 1], footKgf: 50 },
];

describe('choosing a spacer stack', () => {
  test.each([
    { wanted: 96, length: 5 },
    { wanted: 94, length: 6 },
    { wanted: 500, length: 3 },
    { wanted: 0, length: 11 },
    // 110 is as near to 100 (one piece) as to 120 (two pieces).
    { wanted: 110, length: 5 },
    // 55 between 60 (two pieces) and 50 (three).
    { wanted: 55, length: 10 },
  ])('firm at $wanted kgf proposes $length mm', ({ wanted, length }) => {
    expect(proposeSpacer(OPTIONS, wanted)?.lengthMm).toBe(length);
  });

  test('no stacks, no proposal', () => expect(proposeSpacer([], 80)).toBeNull());

  test('stacks the answer describes badly are left out', () => {
    expect(spacerOptions({ spacerOptions: [OPTIONS[0], { lengthMm: 2, footKgf: 'x', piecesMm: [2] }, null, { lengthMm: 4, footKgf: 9 }] })).toEqual([OPTIONS[0]]);
    expect(spacerOptions({ spacerOptions: 'none' })).toEqual([]);
  });

  test.each([
    { kgf: 96, max: 120, text: '80 % of full brake' },
    { kgf: 120, max: 120, text: '100 % of full brake' },
    { kgf: 121, max: 120, text: 'above full brake' },
  ])('$kgf kgf of $max is $text', ({ kgf, max, text }) => expect(shareText(kgf, max)).toBe(text));

  test('the wanted force starts at 80 % of the maximum foot force', () => expect(defaultFirmAt(120)).toBe(96));
});

describe('what the fitted spacers do', () => {
  const summary = (spacerFirm: unknown) => ({ spacerFirm, spacerOptions: OPTIONS });
  test.each([
    { mm: 0, firm: null, text: 'None fitted.' },
    { mm: 1, firm: null, text: "1 mm fitted: they don't bottom out within the travel." },
    { mm: 24, firm: { travelDeg: 0, footKgf: 30 }, text: '24 mm fitted: already bottomed out at rest, so the pedal is solid.' },
    { mm: 10, firm: { travelDeg: 12.5, footKgf: 60.04 }, text: '8 + 2 mm fitted: firm at 60.0 kgf (50 % of full brake)' },
    { mm: 3, firm: { travelDeg: 16, footKgf: 140 }, text: '3 mm fitted: firm at 140.0 kgf (above full brake)' },
  ])('$mm mm: $text', ({ mm, firm, text }) => expect(spacerState(mm, summary(firm), 120)).toBe(text));
});
