import { beforeEach, describe, expect, test } from 'vitest';

import { applyMatrix, intoFrame, overloadedSprings, placedParts, springColour, unstretched, type Matrix } from './drawing';
import { blend, clampTravel, frameAt, transformText, travelForForce } from './frames';
import { chartBadge, geometryProblem, metrics, travelSliderText, travelStatus, travelText } from './readouts';
import { fillDefaults, readSession, sessionKey } from './stored';
import type { Frame, SolveAnswer } from './types';

const sweep: Frame[] = [
  { travelDeg: 0, footKgf: 2, flags: { validGeometry: true, springSafe: true }, render: { arm: [1, 0, 0, 1, 0, 0] } },
  { travelDeg: 1, footKgf: 4, flags: { validGeometry: true, springSafe: true }, render: { arm: [0, 1, -1, 0, 10, 20] } },
  { travelDeg: 1.2, footKgf: 4, flags: { validGeometry: true, springSafe: false }, render: { arm: [0, 1, -1, 0, 10, 20] } },
  { travelDeg: 3, footKgf: 10, flags: { validGeometry: false, springSafe: false }, render: { arm: [0, 1, -1, 0, 30, 40], padGap: [1, 0, 0, 1, 0, 0] } },
];

describe('frames between the sweep', () => {
  test.each([
    { travel: -1, foot: 2, valid: true },
    { travel: 0.25, foot: 2.5, valid: true },
    { travel: 1, foot: 4, valid: true },
    { travel: 2, foot: 4 + (6 * 0.8) / 1.8, valid: true },
    { travel: 2.2, foot: 4 + 6 / 1.8, valid: false },
    { travel: 9, foot: 10, valid: false },
  ])('at $travel° the foot force is $foot', ({ travel, foot, valid }) => {
    const frame = frameAt(sweep, travel)!;
    expect(frame.footKgf).toBeCloseTo(foot, 9);
    expect(frame.flags?.validGeometry).toBe(valid);
  });

  test('transforms blend number by number, and a part only one side has comes from the nearer frame', () => {
    const middle = frameAt(sweep, 2)!;
    expect(middle.travelDeg).toBe(2);
    const arm = middle.render!.arm as number[];
    expect(arm.map((n) => Number(n.toFixed(6)))).toEqual([0, 1, -1, 0, 10 + 20 * (0.8 / 1.8), 20 + 20 * (0.8 / 1.8)].map((n) => Number(n.toFixed(6))));
    expect(middle.render!.padGap).toBeUndefined();
    expect(frameAt(sweep, 2.9)!.render!.padGap).toEqual([1, 0, 0, 1, 0, 0]);
  });

  test('blend keeps texts and lists of other lengths from the nearer side', () => {
    expect(blend('a', 'b', 0.4)).toBe('a');
    expect(blend([1, 2], [3], 0.6)).toEqual([3]);
    expect(blend({ x: 0, y: null }, { x: 10, y: 5 }, 0.3)).toEqual({ x: 3, y: null });
  });

  test('an empty sweep has no frame', () => expect(frameAt([], 3)).toBeNull());

  test.each([
    { force: 1, travel: 0 },
    { force: 3, travel: 0.5 },
    { force: 4, travel: 1 },
    { force: 7, travel: 1.2 + 1.8 / 2 },
    { force: 50, travel: 3 },
  ])('the travel where the sweep needs $force kgf is $travel°', ({ force, travel }) => {
    expect(travelForForce(sweep, force)).toBeCloseTo(travel, 9);
  });

  test.each([
    { travel: -2, limit: 10, shown: 0 },
    { travel: 12, limit: 10, shown: 10 },
    { travel: 4, limit: undefined, shown: 4 },
  ])('travel $travel with limit $limit shows $shown', ({ travel, limit, shown }) => expect(clampTravel(travel, limit)).toBe(shown));

  test.each([
    { transform: [1, 0, 0, 1, 5, -2.5], text: 'matrix(1 0 0 1 5 -2.5)' },
    { transform: 'rotate(30)', text: 'rotate(30)' },
    { transform: [1, 0, 0, 1, 5], text: null },
    { transform: [1, 0, 0, 1, 5, Number.NaN], text: null },
  ])('transform $transform draws as $text', ({ transform, text }) => expect(transformText(transform)).toBe(text));
});

describe('read-outs', () => {
  test.each([
    { deg: 12.34, radius: 200, text: '12.3° · 43.1 mm' },
    { deg: 0, radius: undefined, text: '0.0°' },
    { deg: 5, radius: 0, text: '5.0°' },
  ])('travel text $deg° at radius $radius', ({ deg, radius, text }) => expect(travelText(deg, radius)).toBe(text));

  test.each([
    { deg: 12.34, radius: 200, inMm: true, text: '43.1 mm' },
    { deg: 12.34, radius: 200, inMm: false, text: '12.3°' },
    { deg: 12.34, radius: undefined, inMm: true, text: '12.3°' },
    { deg: 12.34, radius: -5, inMm: true, text: '12.3°' },
  ])('the travel slider reads $text at radius $radius with mm $inMm', ({ deg, radius, inMm, text }) => expect(travelSliderText(deg, radius, inMm)).toBe(text));

  test.each([
    { flags: { validGeometry: false, clearanceSafe: false }, text: 'Linkage geometry limit reached' },
    { flags: { clearanceSafe: false, atMechanicalLimit: true }, text: 'Spring & bell-crank collision' },
    { flags: { atMechanicalLimit: true, springOverload: true }, text: 'Bell-crank travel collision' },
    { flags: { springOverload: true, loadCellSafe: false }, text: 'Blue-spring force overload' },
    { flags: { loadCellSafe: false }, text: 'Load-cell force limit' },
    { flags: { validGeometry: true, clearanceSafe: true, loadCellSafe: true }, text: 'Valid geometry' },
  ])('the brake reads "$text"', ({ flags, text }) => {
    expect(travelStatus('brake', { travelDeg: 0, flags }, null).text).toBe(text);
  });

  test('the clutch warns of the tie-rod, and an invalid geometry shows its reason', () => {
    const answer = (summary: object, extra = {}) => ({ config: {}, frames: [], summary, ...extra }) as SolveAnswer;
    expect(travelStatus('clutch', null, answer({ tieRodCollision: true })).text).toBe('Possible tie-rod collision');
    expect(travelStatus('clutch', null, answer({ tieRodCollision: false })).text).toBe('Valid geometry');
    expect(travelStatus('throttle', null, answer({}, { validGeometry: false, reason: 'The spring comes off its seat.' })).text).toBe(
      'The spring comes off its seat.',
    );
  });

  test.each([
    { answer: null, problem: null },
    { answer: { validGeometry: true }, problem: null },
    { answer: { validGeometry: false, reason: 'The tie-rod can’t reach the bell-crank.' }, problem: 'The tie-rod can’t reach the bell-crank.' },
    { answer: { validGeometry: false }, problem: 'This setup can’t be built.' },
    { answer: { validGeometry: false, reason: '' }, problem: 'This setup can’t be built.' },
  ])('an answer $answer has the geometry problem $problem, on every pedal\'s travel status', ({ answer, problem }) => {
    const full = answer && ({ config: {}, frames: [], ...answer } as SolveAnswer);
    expect(geometryProblem(full)).toBe(problem);
    for (const pedal of ['brake', 'clutch', 'throttle'] as const) {
      expect(travelStatus(pedal, null, full).text).toBe(problem ?? 'Valid geometry');
    }
  });

  test('metrics format their values, mark danger and show "—" for what is missing', () => {
    const frame: Frame = { travelDeg: 4, footKgf: 12.345, springForceN: 301.6, clearanceMm: 0.3, flags: { springSafe: false, clearanceSafe: false } };
    const brake = metrics('brake', frame, null, 200);
    expect(brake.map((m) => [m.label, m.value, m.tone])).toEqual([
      ['Foot force at current angle', '12.3 kgf', 'danger'],
      ['Spring force', '302 N', 'normal'],
      ['Pedal travel', '4.0° · 14.0 mm', 'normal'],
      ['Tie-rod clearance', '0.30 mm', 'danger'],
    ]);
    const throttle = metrics('throttle', { travelDeg: 1, compressionMm: 44, flags: { springOverload: true } }, null, undefined);
    expect(throttle.map((m) => [m.value, m.tone, m.status?.text])).toEqual([
      ['—', 'danger', undefined],
      ['—', 'normal', undefined],
      ['1.0°', 'normal', 'Valid geometry'],
      ['44.0 mm', 'danger', 'Spring force overload'],
    ]);
  });


  test.each([
    { name: "the frame's own gap", frameGap: 1.234, sweepGap: 0.8, shown: '1.23 mm' },
    { name: "the sweep's narrowest gap when frames have none", frameGap: undefined, sweepGap: 0.8, shown: '0.80 mm' },
    { name: '"—" without the tie-rod', frameGap: null, sweepGap: null, shown: '—' },
  ])('the tie-rod clearance shows $name', ({ frameGap, sweepGap, shown }) => {
    const answer = { config: {}, frames: [], summary: { clearanceGapMm: sweepGap } } as SolveAnswer;
    const clearance = metrics('brake', { travelDeg: 2, clearanceMm: frameGap }, answer, 200).find((m) => m.id === 'clearance');
    expect(clearance?.value).toBe(shown);
  });
  test.each([
    { ptd: false, summary: { ptdEndDeg: null, spacerFirm: null }, travel: 0, badge: 'No pad gap stage' },
    { ptd: true, summary: { ptdEndDeg: null, spacerFirm: null }, travel: 0, badge: 'Pad gap stays open' },
    { ptd: true, summary: { ptdEndDeg: 30, spacerFirm: null }, travel: 0, badge: 'Pad gap stays open' },
    { ptd: true, summary: { ptdEndDeg: 8.12, spacerFirm: null }, travel: 2, badge: 'Pad gap closes at ~8.1°' },
    { ptd: true, summary: { ptdEndDeg: 8.12, spacerFirm: { travelDeg: 14.26, footKgf: 80 } }, travel: 9, badge: 'Pad gap closed at 8.1° · firm at ~14.3°' },
  ])('brake badge "$badge"', ({ ptd, summary, travel, badge }) => {
    const answer = { config: {}, frames: [], summary, travel: { limitDeg: 18 } } as SolveAnswer;
    expect(chartBadge('brake', answer, { ptd }, travel)).toBe(badge);
  });

  test('clutch badge shows its peak', () => {
    const answer = { config: {}, frames: [], summary: { peak: { footKgf: 6.73, travelDeg: 12.71 } } } as SolveAnswer;
    expect(chartBadge('clutch', answer, {}, 0)).toBe('Peak 6.7 kgf @ 12.7°');
  });
});

describe('the stored session', () => {
  beforeEach(() => localStorage.clear());

  test('each field takes the stored value only when it has the same kind', () => {
    const defaults = { BJ: 45, springs: 'HS', ptd: true, preload: 60 };
    const stored = { BJ: '50', springs: 'HH', ptd: 1, preload: null, extra: 3 };
    expect(fillDefaults(defaults, stored)).toEqual({ BJ: 45, springs: 'HH', ptd: true, preload: 60 });
    expect(fillDefaults(defaults, [1, 2])).toEqual(defaults);
  });

  test.each([
    { stored: '{"config":{"BJ":50},"travel":4.5}', config: { BJ: 50 }, travel: 4.5 },
    { stored: '{"config":{"BJ":"x"},"travel":-1}', config: { BJ: 45 }, travel: 0 },
    { stored: 'not json', config: { BJ: 45 }, travel: 0 },
  ])('reads $stored', ({ stored, config, travel }) => {
    localStorage.setItem(sessionKey('brake'), stored);
    expect(readSession('brake', { BJ: 45 })).toEqual({ config, travel });
  });
});

describe('the drawing', () => {
  test('parts come in drawing order, moving ones from the frame, fixed ones from the answer, unknown and broken ones left out', () => {
    const answer = { config: {}, frames: [], staticRender: { endStop: [1, 0, 0, 1, 5, 5], base: [1, 0, 0, 1, 0, 0] } } as unknown as SolveAnswer;
    const frame = { travelDeg: 0, render: { face: [1, 0, 0, 1, 1, 1], arm: [1, 0, 0, 1, 0, 0], wing: [1, 0, 0, 1, 0, 0], tieRod: [1, 0] } } as unknown as Frame;
    expect(placedParts(frame, answer).map((entry) => entry.part)).toEqual(['base', 'endStop', 'arm', 'face']);
    expect(placedParts(null, null)).toEqual([]);
  });

  test('a stretched part keeps its direction and position without its stretch', () => {
    const { matrix, stretch } = unstretched([0, 0.8, -1, 0, 3, 4]);
    expect(stretch).toBeCloseTo(0.8, 12);
    expect(matrix.map((n) => Number(n.toFixed(12)))).toEqual([0, 1, -1, 0, 3, 4]);
  });

  test('a point of the drawing goes into a part frame and back', () => {
    const matrix: Matrix = [0.6, -0.8, 0.8, 0.6, 120, -30];
    const local = intoFrame(matrix, 10, 20)!;
    expect(applyMatrix(matrix, local[0], local[1]).map((n) => Number(n.toFixed(9)))).toEqual([10, 20]);
    expect(intoFrame([0, 0, 0, 0, 1, 1], 1, 1)).toBeNull();
  });

  test.each([
    { pedal: 'brake' as const, springs: 'HS', overloaded: true, warned: ['spring2'] },
    { pedal: 'brake' as const, springs: 'SS', overloaded: true, warned: ['spring1', 'spring2'] },
    { pedal: 'brake' as const, springs: 'HS', overloaded: false, warned: [] },
    { pedal: 'clutch' as const, springs: undefined, overloaded: true, warned: ['spring'] },
  ])('$pedal $springs overloaded=$overloaded warns at $warned', ({ pedal, springs, overloaded, warned }) => {
    expect(overloadedSprings(pedal, springs, overloaded)).toEqual(warned);
  });

  test.each([
    { springs: 'HS', part: 'spring1' as const, colour: 'red' },
    { springs: 'HS', part: 'spring2' as const, colour: 'blue' },
    { springs: 'SS', part: 'spring1' as const, colour: 'blue' },
    { springs: 'HH', part: 'spring2' as const, colour: 'red' },
  ])('brake springs $springs: $part is $colour', ({ springs, part, colour }) => {
    expect(springColour('brake', part, { springs })).toBe(colour);
  });
});
