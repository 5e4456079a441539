import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeHost, sent } from '../test/fakeHost';
import { clearLogs, installLogCapture, LOG_KEY, logEntry, logText, storedLogs } from './logCapture';

beforeEach(() => localStorage.clear());
afterEach(() => localStorage.clear());

describe('log capture', () => {
  it('keeps the newest 100 entries, newest first', () => {
    installFakeHost(() => ({ ok: null }));
    for (let i = 1; i <= 101; i++) logEntry('info', `message ${i}`);
    const entries = storedLogs();
    expect(entries).toHaveLength(100);
    expect(entries[0]!.message).toBe('message 101');
    expect(entries[99]!.message).toBe('message 2');
  });

  it('sends each entry to the host log at its level, with the stack after a line break', async () => {
    const postMessage = installFakeHost(() => ({ ok: null }));
    logEntry('error', '[Setup] Fatal connection error: boom', 'at connect (a.js:1:2)');
    logEntry('warn', '[Telemetry] slow');
    await vi.waitFor(() => expect(postMessage).toHaveBeenCalledTimes(2));
    const [error, warning] = sent(postMessage) as Record<string, unknown>[];
    expect(error).toMatchObject({ host: 'log', level: 5, message: '[Setup] Fatal connection error: boom\nat connect (a.js:1:2)' });
    expect(warning).toMatchObject({ level: 4, message: '[Telemetry] slow', keyValues: {} });
    expect(error!.location).toMatch(/@.*:\d+:\d+$/);
  });

  it('says once per run that the host log fails, and still keeps the entries', async () => {
    installFakeHost(() => ({ error: 'log closed' }));
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    logEntry('info', 'one');
    logEntry('info', 'two');
    await vi.waitFor(() => expect(consoleError).toHaveBeenCalled());
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(consoleError.mock.calls.filter(([text]) => text === 'Failed to write to the system log file')).toHaveLength(1);
    expect(storedLogs().map((entry) => entry.message)).toEqual(['two', 'one']);
  });

  it.each(['not json', '{"a":1}', '[{"level":"info"}]'])('reads a damaged list %j as empty', (stored) => {
    localStorage.setItem(LOG_KEY, stored);
    expect(storedLogs()).toEqual([]);
  });

  it('captures the console, uncaught errors and unhandled rejections', async () => {
    installFakeHost(() => ({ ok: null }));
    vi.spyOn(console, 'info').mockImplementation(() => undefined);
    installLogCapture();
    // The capture wraps the console methods as they are now, mocked or not.
    console.warn('[Notices] skipped', { id: 3 });
    window.dispatchEvent(new ErrorEvent('error', { message: 'x is undefined', error: new TypeError('x is undefined') }));
    const rejection = new Event('unhandledrejection') as PromiseRejectionEvent;
    Object.assign(rejection, { reason: 'server gone' });
    window.dispatchEvent(rejection);

    const messages = storedLogs().map((entry) => `${entry.level} ${entry.message}`);
    expect(messages).toEqual(['error [Promise Rejected] server gone', 'error [Uncaught] x is undefined', 'warn [Notices] skipped {"id":3}']);
    expect(storedLogs()[1]!.stack).toContain('TypeError');
    clearLogs();
    expect(localStorage.getItem(LOG_KEY)).toBeNull();
  });

  it('writes the log as text for copying and saving', () => {
    expect(
      logText([
        { timestamp: '2026-01-02T03:04:05.000Z', level: 'error', message: 'boom', stack: 'at x' },
        { timestamp: '2026-01-02T03:04:06.000Z', level: 'info', message: 'ok' },
      ]),
    ).toBe('[2026-01-02T03:04:05.000Z] [ERROR] boom\nStack: at x\n\n[2026-01-02T03:04:06.000Z] [INFO] ok\n');
  });
});
