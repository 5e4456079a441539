import { beforeEach, describe, expect, it, vi } from 'vitest';

import { installFakeHost } from '../test/fakeHost';
import { forgetHostInfo, platformInfo, serverInfo } from './hostInfo';
import { createServerClient, ServerError } from './serverClient';
import { shownTheme, toggledTheme } from './theme';

beforeEach(() => forgetHostInfo());

describe('platform and server information', () => {
  it('assumes Windows once when the platform is unknown', async () => {
    const postMessage = installFakeHost(() => ({ error: 'platform_info is not available in this version yet' }));
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await expect(platformInfo()).resolves.toEqual({ os: 'windows', steamos: false });
    await platformInfo();
    expect(postMessage).toHaveBeenCalledTimes(1);
    expect(warn).toHaveBeenCalledWith('[Platform] Unknown, assuming Windows:', 'platform_info is not available in this version yet');
  });

  it('asks again for the server after a failure, and keeps it once known', async () => {
    let fail = true;
    const postMessage = installFakeHost(() =>
      fail ? { error: 'The built-in server is still starting' } : { ok: { url: 'https://x/v1', kind: 'remote', problem: null } },
    );
    await expect(serverInfo()).resolves.toEqual({ url: null, kind: 'none', problem: 'The built-in server is still starting' });
    fail = false;
    await expect(serverInfo()).resolves.toMatchObject({ url: 'https://x/v1' });
    await serverInfo();
    expect(postMessage).toHaveBeenCalledTimes(2);
  });
});

describe('configurator-server client', () => {
  const description = { modelVersion: 'm7', pedals: {}, pacing: { minSolveIntervalMs: 50000 } };
  const answer = (status: number, body: string, headers: Record<string, string> = {}) =>
    vi.fn(async () => new Response(status === 204 ? null : body, { status, statusText: 'Status Text', headers }));

  it('sends the client header to the base address without trailing slashes', async () => {
    const fetchImpl = answer(200, JSON.stringify(description));
    const client = createServerClient('https://vkt.example/v1///', 'remote', fetchImpl);
    await expect(client.meta()).resolves.toEqual(description);
    const [url, init] = fetchImpl.mock.calls[0] as unknown as [string, RequestInit];
    expect(url).toBe('https://vkt.example/v1/meta');
    expect(init.headers).toEqual({ 'X-VKT-Client': 'app' });
    // The announced solve interval is capped at 10 s.
    await client.solve('brake', { a: 1 }).catch(() => undefined);
    expect(client.solveWaitMs(Date.now())).toBeGreaterThan(9000);
    expect(client.solveWaitMs(Date.now() + 10000)).toBe(0);
  });

  it.each([
    { name: 'no answer, remote', kind: 'remote', fetch: vi.fn(async () => Promise.reject(new TypeError('net'))), code: 'OFFLINE', message: "Can't reach VKT's server. Check your internet connection, or try again later." },
    { name: 'a 503, embedded', kind: 'embedded', fetch: answer(503, ''), code: 'OFFLINE', message: "The app's built-in VKT server isn't answering. If this stays, restart the app." },
    { name: 'a refusal with an error body', kind: 'remote', fetch: answer(400, '{"error":{"code":"BAD_FIELD","message":"rod too long","field":"rod"}}'), code: 'BAD_FIELD', message: 'rod too long', field: 'rod' },
    { name: 'a 429 with Retry-After', kind: 'remote', fetch: answer(429, '', { 'Retry-After': '12' }), code: 'HTTP_429', message: 'Too many requests, retry in 12 s.' },
    { name: 'a bare 404', kind: 'remote', fetch: answer(404, 'nope'), code: 'HTTP_404', message: 'Status Text' },
    { name: 'a success that is not JSON', kind: 'remote', fetch: answer(200, '<html>'), code: 'INVALID_RESPONSE', message: 'Empty or invalid JSON from /meta.' },
    { name: 'a success of the wrong shape', kind: 'remote', fetch: answer(200, '{"pedals":1}'), code: 'INVALID_RESPONSE', message: "The VKT server sent a configurator description this app can't read." },
  ])('fails on $name', async ({ kind, fetch, code, message, field }) => {
    const client = createServerClient('https://vkt.example/v1', kind as 'remote', fetch);
    const error = await client.meta().catch((e: unknown) => e);
    expect(error).toBeInstanceOf(ServerError);
    expect(error).toMatchObject({ code, message, ...(field ? { field } : {}) });
  });
});

describe('theme', () => {
  it.each([
    { choice: 'system', systemDark: true, next: 'light' },
    { choice: 'system', systemDark: false, next: 'dark' },
    { choice: 'dark', systemDark: false, next: 'light' },
    { choice: 'light', systemDark: true, next: 'dark' },
  ] as const)('switches from $choice (system dark: $systemDark) to $next', ({ choice, systemDark, next }) => {
    expect(toggledTheme(choice, systemDark)).toBe(next);
    expect(shownTheme(next, !systemDark)).toBe(next);
  });
});
