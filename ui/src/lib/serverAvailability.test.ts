import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { ServerAvailabilityWatcher } from './serverAvailability';
import { ServerError, type ServerClient, type ServerDescription } from './serverClient';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function watcher(answers: (ServerDescription | string)[]) {
  const meta = vi.fn(async () => {
    const next = answers.shift() ?? 'no more answers';
    if (typeof next === 'string') throw new ServerError('OFFLINE', next);
    return next;
  });
  const client = { meta } as unknown as ServerClient;
  const watching = new ServerAvailabilityWatcher(async () => client);
  return { watching, meta };
}

const description: ServerDescription = { modelVersion: 'm7', pedals: {} };

describe('server availability', () => {
  it('rides out one failed re-check after a success and shows unavailable after two', async () => {
    const info = vi.spyOn(console, 'info').mockImplementation(() => undefined);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { watching, meta } = watcher([description, 'down once', 'down twice', description]);
    watching.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(watching.current.state).toBe('available');
    expect(info).toHaveBeenCalledWith('[Configurator] VKT server answers (model m7)');

    await vi.advanceTimersByTimeAsync(300000);
    expect(meta).toHaveBeenCalledTimes(2);
    expect(watching.current.state).toBe('available');
    expect(warn).toHaveBeenCalledWith("[Configurator] VKT server didn't answer once, asking again soon: down once");

    await vi.advanceTimersByTimeAsync(30000);
    expect(watching.current).toEqual({ state: 'unavailable', reason: 'down twice' });
    expect(warn).toHaveBeenCalledWith('[Configurator] VKT server unavailable: down twice');

    await vi.advanceTimersByTimeAsync(30000);
    expect(watching.current.state).toBe('available');
    watching.stop();
    await vi.advanceTimersByTimeAsync(600000);
    expect(meta).toHaveBeenCalledTimes(4);
  });

  it('shows unavailable at once when no check has succeeded yet, and re-checks on request', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    const { watching, meta } = watcher(['no server', description]);
    watching.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(watching.current).toEqual({ state: 'unavailable', reason: 'no server' });
    await watching.recheck();
    expect(watching.current.state).toBe('available');
    expect(meta).toHaveBeenCalledTimes(2);
    watching.stop();
  });
});
