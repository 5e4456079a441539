import { describe, expect, it } from 'vitest';

import { FramePacing, type FrameStep } from './framePacing';

type Event = ['sent'] | ['answered', number?] | ['frame', number] | ['showNow', number];
type Result = undefined | boolean | FrameStep<number>;

const step = (show: number | null, send: boolean): FrameStep<number> => ({ show, send });

function run(events: Event[]): { results: Result[]; pacing: FramePacing<number> } {
  const pacing = new FramePacing<number>();
  const results = events.map((event): Result => {
    switch (event[0]) {
      case 'sent':
        pacing.sent();
        return undefined;
      case 'answered':
        return event.length > 1 ? pacing.answered(event[1]) : pacing.answered();
      case 'frame':
        return pacing.frame(event[1]);
      case 'showNow':
        return pacing.showNow(event[1]);
    }
  });
  return { results, pacing };
}

describe('the live loop at the display rate', () => {
  it.each<{ name: string; events: Event[]; results: Result[]; wantsFrame: boolean }>([
    {
      name: 'an answer within the frame: the next read and its values wait for the frame',
      events: [['sent'], ['answered', 1], ['frame', 16]],
      results: [undefined, false, step(1, true)],
      wantsFrame: false,
    },
    {
      name: 'an answer past the frame: the next read goes out at once, the values show at the next frame',
      events: [['sent'], ['frame', 16], ['answered', 1], ['sent'], ['frame', 32]],
      results: [undefined, step(null, false), true, undefined, step(1, false)],
      wantsFrame: true,
    },
    {
      name: 'two answers between frames: the frame shows the newer',
      events: [['sent'], ['frame', 16], ['answered', 1], ['sent'], ['answered', 2], ['frame', 32]],
      results: [undefined, step(null, false), true, undefined, false, step(2, true)],
      wantsFrame: false,
    },
    {
      name: 'a failed read shows nothing and the next waits for the frame',
      events: [['sent'], ['answered'], ['frame', 16]],
      results: [undefined, false, step(null, true)],
      wantsFrame: false,
    },
    {
      name: 'a failed read after a good one keeps its values for a later frame',
      events: [['sent'], ['answered', 1], ['frame', 16], ['sent'], ['answered', 2], ['frame', 20], ['sent'], ['answered'], ['frame', 32]],
      results: [undefined, false, step(1, true), undefined, false, step(null, true), undefined, false, step(2, true)],
      wantsFrame: false,
    },
    {
      name: 'frames every 7 ms: values change at every third frame, the 16 ms apart',
      events: [
        ['sent'], ['answered', 1], ['frame', 7],
        ['sent'], ['answered', 2], ['frame', 14],
        ['sent'], ['answered', 3], ['frame', 21],
        ['sent'], ['answered', 4], ['frame', 28],
      ],
      results: [
        undefined, false, step(1, true),
        undefined, false, step(null, true),
        undefined, false, step(null, true),
        undefined, false, step(4, true),
      ],
      wantsFrame: false,
    },
    {
      name: 'a frame with no read in flight and nothing to show sends nothing',
      events: [['frame', 16]],
      results: [step(null, false)],
      wantsFrame: false,
    },
    {
      name: 'a read in flight wants the next frame',
      events: [['sent']],
      results: [undefined],
      wantsFrame: true,
    },
    {
      name: 'values kept past a too early frame want the next frame',
      events: [['sent'], ['answered', 1], ['frame', 16], ['sent'], ['answered', 2], ['frame', 20]],
      results: [undefined, false, step(1, true), undefined, false, step(null, true)],
      wantsFrame: true,
    },
    {
      name: 'values shown away from frames: at most once per 16 ms, and they replace the kept ones',
      events: [['sent'], ['answered', 1], ['showNow', 10], ['showNow', 20], ['showNow', 26], ['frame', 40]],
      results: [undefined, false, true, false, true, step(null, true)],
      wantsFrame: false,
    },
  ])('$name', ({ events, results, wantsFrame }) => {
    const outcome = run(events);
    expect(outcome.results).toEqual(results);
    expect(outcome.pacing.wantsFrame).toBe(wantsFrame);
  });

  it('starts again with nothing in flight or kept, and keeps the 16 ms from the last values shown', () => {
    const { pacing } = run([['sent'], ['answered', 1], ['frame', 16], ['sent'], ['answered', 2]]);
    pacing.restart();
    expect(pacing.wantsFrame).toBe(false);
    expect(pacing.frame(20)).toEqual(step(null, false));
    pacing.sent();
    expect(pacing.frame(24)).toEqual(step(null, false));
    expect(pacing.answered(3)).toBe(true);
    expect(pacing.frame(28)).toEqual(step(null, false));
    expect(pacing.frame(32)).toEqual(step(3, false));
  });
});
