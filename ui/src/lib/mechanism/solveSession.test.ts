import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { createServerClient } from '../serverClient';
import { FULL_AFTER_MOVE_MS, SolveSession } from './solveSession';

interface Sent {
  body: Record<string, unknown>;
  answer: (config?: Record<string, unknown>, extra?: Record<string, unknown>) => Promise<void>;
  fail: (message: string) => Promise<void>;
}

// A server whose answers the test releases one by one; an answer echoes the edit into the configuration.
function fakeServer() {
  const sent: Sent[] = [];
  const solve = (body: Record<string, unknown>) =>
    new Promise<unknown>((resolve, reject) => {
      const edit = body.edit as { type: string; field?: string; value?: unknown } | undefined;
      const applied = { ...(body.config as object), ...(edit?.type === 'set' ? { [edit.field as string]: edit.value } : {}) };
      const frames = body.frames === 'single' ? [{ travelDeg: body.travelDeg, footKgf: 1 }] : [{ travelDeg: 0 }, { travelDeg: 10 }];
      sent.push({
        body,
        answer: async (config = applied, extra = {}) => {
          resolve({ config, frames, ...extra });
          await vi.advanceTimersByTimeAsync(0);
        },
        fail: async (message) => {
          reject(new Error(message));
          await vi.advanceTimersByTimeAsync(0);
        },
      });
    });
  return { sent, solve };
}

const summary = (body: Record<string, unknown>) => {
  const edit = body.edit as { field?: string; value?: unknown; action?: string } | undefined;
  return `${body.frames === 'single' ? 'single' : 'full'}${edit ? ` ${edit.field ?? edit.action}=${typeof edit.value === 'string' || typeof edit.value === 'number' ? edit.value : ''}` : ''}`;
};

describe('the solve session of a pedal', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test('a burst of slider moves collapses to the newest single frame and one full request after the last move', async () => {
    const server = fakeServer();
    const session = new SolveSession({ start: { BJ: 40 }, solve: server.solve, waitMs: () => 0 });
    expect(server.sent.map((s) => summary(s.body))).toEqual(['full']);
    for (let value = 41; value <= 50; value++) {
      session.moveSlider('BJ', value, 5);
      await vi.advanceTimersByTimeAsync(16);
    }
    expect(session.getView().config.BJ).toBe(50);
    expect(session.queued).toBe(1);
    await server.sent[0]!.answer();
    expect(server.sent.map((s) => summary(s.body))).toEqual(['full', 'single BJ=50']);
    expect(server.sent[1]!.body.travelDeg).toBe(5);
    await vi.advanceTimersByTimeAsync(FULL_AFTER_MOVE_MS - 1);
    expect(server.sent).toHaveLength(2);
    await server.sent[1]!.answer();
    expect(session.getView().preview).toEqual({ travelDeg: 5, footKgf: 1 });
    await vi.advanceTimersByTimeAsync(1);
    expect(server.sent.map((s) => summary(s.body))).toEqual(['full', 'single BJ=50', 'full BJ=50']);
    await server.sent[2]!.answer();
    expect(session.getView().preview).toBeNull();
    expect(session.getView().sweep).toHaveLength(2);
    expect(session.queued).toBe(0);
  });

  test.each([
    { name: 'a single frame is replaced by anything newer', first: ['move', 'BJ'], second: ['option', 'springs'], queued: ['full springs=x'] },
    { name: 'two set edits of one field keep the newer', first: ['option', 'springs'], second: ['option', 'springs'], queued: ['full springs=x'] },
    { name: 'set edits of different fields both wait', first: ['option', 'springs'], second: ['option', 'ptd'], queued: ['full springs=x', 'full ptd=x'] },
    { name: 'a tune action is not replaced by a set edit', first: ['tune', 'firmer'], second: ['option', 'springs'], queued: ['full firmer=', 'full springs=x'] },
  ])('queue: $name', async ({ first, second, queued }) => {
    const server = fakeServer();
    const session = new SolveSession({ start: {}, solve: server.solve, waitMs: () => 0 });
    const act = ([kind, name]: string[]) => {
      if (kind === 'move') session.moveSlider(name!, 'x', 0);
      else if (kind === 'tune') session.edit({ type: 'tune', action: name! });
      else session.edit({ type: 'set', field: name!, value: 'x' });
    };
    act(first);
    act(second);
    for (let i = 1; i <= queued.length; i++) {
      await server.sent[i - 1]!.answer();
    }
    expect(server.sent.slice(1).map((s) => summary(s.body))).toEqual(queued);
    session.dispose();
  });

  test('edits are sent with the newest confirmed configuration, and a reset empties the queue', async () => {
    const server = fakeServer();
    const session = new SolveSession({ start: { BJ: 40, rod: 80 }, solve: server.solve, waitMs: () => 0 });
    session.edit({ type: 'set', field: 'rod', value: 82 });
    await server.sent[0]!.answer({ BJ: 41, rod: 80 });
    expect(server.sent[1]!.body.config).toEqual({ BJ: 41, rod: 80 });
    session.edit({ type: 'tune', action: 'firmer' });
    session.reset({ BJ: 30, rod: 70 });
    await server.sent[1]!.answer();
    expect(server.sent.map((s) => summary(s.body))).toEqual(['full', 'full rod=82', 'full']);
    expect(server.sent[2]!.body.config).toEqual({ BJ: 30, rod: 70 });
  });

  test('the configuration from an answer is shown only when nothing else is waiting', async () => {
    const server = fakeServer();
    const session = new SolveSession({ start: { preload: 50 }, solve: server.solve, waitMs: () => 0 });
    session.edit({ type: 'set', field: 'springs', value: 'HH' });
    await server.sent[0]!.answer({ preload: 51 });
    expect(session.getView().config).toEqual({ preload: 50, springs: 'HH' });
    await server.sent[1]!.answer({ preload: 52, springs: 'HH' });
    expect(session.getView().config).toEqual({ preload: 52, springs: 'HH' });
  });

  test.each([
    { name: 'a message that changed something', result: { message: 'Preload kept at 20 N', changed: true }, notice: { message: 'Preload kept at 20 N', danger: false } },
    { name: 'a message that changed nothing', result: { message: 'Already at the firmest hole', changed: false }, notice: { message: 'Already at the firmest hole', danger: true } },
    { name: 'no message', result: { message: null, changed: true }, notice: null },
  ])('edit result: $name', async ({ result, notice }) => {
    const server = fakeServer();
    const session = new SolveSession({ start: {}, solve: server.solve, waitMs: () => 0 });
    await server.sent[0]!.answer();
    session.edit({ type: 'tune', action: 'firmer' });
    await server.sent[1]!.answer(undefined, { editResult: result });
    expect(session.getView().notice).toEqual(notice);
  });

  test("the clutch's bite actions go on from the phase named by the answer to the last one", async () => {
    const server = fakeServer();
    const session = new SolveSession({ start: {}, solve: server.solve, waitMs: () => 0 });
    await server.sent[0]!.answer();
    const sentEdit = (i: number) => server.sent[i]!.body.edit;
    session.tune('biteUp');
    // A second click waits behind the first and goes on from its answer.
    session.tune('biteDown');
    expect(sentEdit(1)).toEqual({ type: 'tune', action: 'biteUp' });
    await server.sent[1]!.answer(undefined, { editResult: { message: null, changed: true, nextPhase: 'tieRod' } });
    expect(sentEdit(2)).toEqual({ type: 'tune', action: 'biteDown', phase: 'tieRod' });
    await server.sent[2]!.answer(undefined, { editResult: { message: null, changed: true, nextPhase: 'tieRod' } });
    // Other edits neither carry the phase nor reset it.
    session.edit({ type: 'set', field: 'adj', value: 3 });
    await server.sent[3]!.answer(undefined, { editResult: { message: null, changed: true, nextPhase: null } });
    session.tune('firmer');
    await server.sent[4]!.answer(undefined, { editResult: { message: null, changed: true, nextPhase: null } });
    session.tune('biteUp');
    expect([sentEdit(4), sentEdit(5)]).toEqual([
      { type: 'tune', action: 'firmer' },
      { type: 'tune', action: 'biteUp', phase: 'tieRod' },
    ]);
    // An answer without a next phase starts the search over.
    await server.sent[5]!.answer(undefined, { editResult: { message: 'At the end of its range', changed: false, nextPhase: null } });
    session.tune('biteUp');
    expect(sentEdit(6)).toEqual({ type: 'tune', action: 'biteUp' });
    session.dispose();
  });

  test('a failure keeps the last answer on screen with its message, and retry asks again', async () => {
    const server = fakeServer();
    const session = new SolveSession({ start: { BJ: 40 }, solve: server.solve, waitMs: () => 0 });
    await server.sent[0]!.answer();
    const before = session.getView().answer;
    session.edit({ type: 'set', field: 'BJ', value: 45 });
    await server.sent[1]!.fail("Can't reach VKT's server.");
    expect(session.getView().error).toBe("Can't reach VKT's server.");
    expect(session.getView().answer).toBe(before);
    session.retry();
    expect(summary(server.sent[2]!.body)).toBe('full BJ=45');
    await server.sent[2]!.answer();
    expect(session.getView().error).toBeNull();
  });

  test('an answer the page cannot read is a failure', async () => {
    const session = new SolveSession({ start: {}, solve: () => Promise.resolve({ frames: 'none' }), waitMs: () => 0 });
    await vi.advanceTimersByTimeAsync(0);
    expect(session.getView().error).toBe("The VKT server sent a solution this app can't read.");
  });

  test('solves start no sooner than the pacing the server announced, capped at 10 s', async () => {
    const starts: number[] = [];
    const fetchImpl = (async (url: string) => {
      starts.push(Date.now());
      const body = String(url).endsWith('/meta')
        ? { modelVersion: 'm', pacing: { minSolveIntervalMs: 50000 }, pedals: {} }
        : { config: {}, frames: [] };
      return new Response(JSON.stringify(body), { status: 200 });
    }) as typeof fetch;
    const client = createServerClient('http://server', 'remote', fetchImpl);
    await client.meta();
    starts.length = 0;
    const session = new SolveSession({ start: {}, solve: (body) => client.solve('brake', body), waitMs: () => client.solveWaitMs() });
    await vi.advanceTimersByTimeAsync(0);
    session.edit({ type: 'set', field: 'BJ', value: 45 });
    await vi.advanceTimersByTimeAsync(9999);
    expect(starts).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(starts).toHaveLength(2);
    expect(starts[1]! - starts[0]!).toBe(10000);
    session.dispose();
  });

  test('after dispose nothing more is sent and no timer fires', async () => {
    const server = fakeServer();
    const session = new SolveSession({ start: {}, solve: server.solve, waitMs: () => 0 });
    session.moveSlider('BJ', 44, 0);
    session.dispose();
    await server.sent[0]!.answer();
    await vi.advanceTimersByTimeAsync(1000);
    expect(server.sent).toHaveLength(1);
  });
});
