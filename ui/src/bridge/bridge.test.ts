import { describe, expect, it, vi } from 'vitest';

import { installFakeHost, sent } from '../test/fakeHost';
import { appVersion, Channel, HOST_UNAVAILABLE, hostLog, invoke, listen, messageBox, openUrl } from '.';

const receive = (pushed: unknown) => window.__vktBridge!.receive(pushed);

describe('commands', () => {
  it('sends the command as a JSON text naming it and its arguments', async () => {
    const postMessage = installFakeHost(() => ({ ok: 'Connected' }));

    await expect(invoke('connect_device', { vid: 0x1209, pid: 0xa001 })).resolves.toBe('Connected');
    await invoke('scan_for_devices');

    expect(postMessage.mock.calls.every(([text]) => typeof text === 'string')).toBe(true);
    expect(sent(postMessage)).toEqual([
      { cmd: 'connect_device', args: { vid: 0x1209, pid: 0xa001 } },
      { cmd: 'scan_for_devices', args: {} },
    ]);
  });

  const replies: { name: string; reply: string | number; resolves?: unknown; rejects?: unknown }[] = [
    { name: 'result', reply: '{"ok":[{"vid":1}]}', resolves: [{ vid: 1 }] },
    { name: 'null result', reply: '{"ok":null}', resolves: null },
    { name: 'falsy result', reply: '{"ok":0}', resolves: 0 },
    { name: 'error text', reply: '{"error":"Device busy"}', rejects: 'Device busy' },
    { name: 'error object', reply: '{"error":{"kind":"flash","step":2}}', rejects: { kind: 'flash', step: 2 } },
    { name: 'empty error text', reply: '{"error":""}', rejects: '' },
    { name: 'not JSON', reply: 'ok', rejects: 'The desktop host sent a reply that could not be read' },
    { name: 'neither ok nor error', reply: '{}', rejects: 'The desktop host sent a reply that could not be read' },
    { name: 'not a text', reply: 42, rejects: 'The desktop host sent a reply that could not be read' },
  ];

  it.each(replies)('reads a reply: $name', async ({ reply, resolves, rejects }) => {
    window.webkit = { messageHandlers: { vkt: { postMessage: async () => reply } } };
    const call = invoke('scan_for_devices');
    if (rejects === undefined) await expect(call).resolves.toEqual(resolves);
    else await expect(call).rejects.toEqual(rejects);
  });

  it('passes on a rejection of the transport itself', async () => {
    window.webkit = { messageHandlers: { vkt: { postMessage: () => Promise.reject('handler gone') } } };
    await expect(invoke('scan_for_devices')).rejects.toBe('handler gone');
  });

  it('uses the browser shim when there is no WebKit handler, and refuses when there is neither', async () => {
    await expect(invoke('scan_for_devices')).rejects.toBe(HOST_UNAVAILABLE);
    expect(HOST_UNAVAILABLE).toBe('The desktop host is not available');

    window.__vktShim = { postMessage: vi.fn(async () => '{"ok":[]}') };
    await expect(invoke('scan_for_devices')).resolves.toEqual([]);
    expect(window.__vktShim.postMessage).toHaveBeenCalledWith('{"cmd":"scan_for_devices","args":{}}');
  });
});

describe('host services', () => {
  it('sends each service in the form the host reads', async () => {
    const postMessage = installFakeHost((request) => ({ ok: request.host === 'version' ? '1.2.3' : null }));

    await expect(appVersion()).resolves.toBe('1.2.3');
    await hostLog(4, 'Pedal slow to answer', 'webview:main@setup.tsx:10:3', 'setup.tsx', 10, { vid: '1209' });
    await messageBox('Update failed', 'No network', 'error');
    await openUrl('https://vektorik.com');

    expect(sent(postMessage)).toEqual([
      { host: 'version' },
      {
        host: 'log',
        level: 4,
        message: 'Pedal slow to answer',
        location: 'webview:main@setup.tsx:10:3',
        file: 'setup.tsx',
        line: 10,
        keyValues: { vid: '1209' },
      },
      { host: 'message', title: 'Update failed', message: 'No network', kind: 'error' },
      { host: 'open_url', url: 'https://vektorik.com' },
    ]);
  });

  it('rejects with the host error', async () => {
    installFakeHost(() => ({ error: 'There is no desktop to open it on' }));
    await expect(openUrl('https://vektorik.com')).rejects.toBe('There is no desktop to open it on');
  });
});

describe('channels', () => {
  it('goes on the wire as {"__channel__": N} with an id unique in the page', async () => {
    const postMessage = installFakeHost(() => ({ ok: null }));
    const first = new Channel();
    const second = new Channel();
    expect(first.id).not.toBe(second.id);

    // Not a typed command yet: channels travel inside any command's arguments.
    await (invoke as (cmd: string, args: object) => Promise<unknown>)('flash', { onProgress: second });

    expect(sent(postMessage)).toEqual([{ cmd: 'flash', args: { onProgress: { __channel__: second.id } } }]);
  });

  it.each([
    { arrival: [0, 1, 2, 3] },
    { arrival: [3, 2, 1, 0] },
    { arrival: [1, 0, 3, 2] },
    { arrival: [2, 0, 3, 1] },
  ])('hands messages on in sequence order when they arrive as $arrival', ({ arrival }) => {
    const got: string[] = [];
    const channel = new Channel<string>((message) => got.push(message));
    for (const seq of arrival) receive({ channel: channel.id, seq, message: `m${seq}` });
    expect(got).toEqual(['m0', 'm1', 'm2', 'm3']);
  });

  it('holds back messages after a gap until the gap is filled', () => {
    const got: number[] = [];
    const channel = new Channel<number>((message) => got.push(message));
    receive({ channel: channel.id, seq: 1, message: 1 });
    receive({ channel: channel.id, seq: 2, message: 2 });
    expect(got).toEqual([]);
    receive({ channel: channel.id, seq: 0, message: 0 });
    expect(got).toEqual([0, 1, 2]);
  });

  it('drops repeats, other channels, and messages after close', () => {
    const got: unknown[] = [];
    const other: unknown[] = [];
    const channel = new Channel((message) => got.push(message));
    const neighbour = new Channel((message) => other.push(message));

    receive({ channel: channel.id, seq: 0, message: 'a' });
    receive({ channel: channel.id, seq: 0, message: 'a again' });
    receive({ channel: channel.id, seq: 2, message: 'c' });
    receive({ channel: channel.id, seq: 2, message: 'c again' });
    receive({ channel: channel.id, seq: 1, message: 'b' });
    receive({ channel: neighbour.id, seq: 0, message: 'x' });
    channel.close();
    receive({ channel: channel.id, seq: 3, message: 'd' });

    expect(got).toEqual(['a', 'b', 'c']);
    expect(other).toEqual(['x']);
  });

  it('keeps messages that arrive before a handler is set, and one failing handler call stalls nothing', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const channel = new Channel<number>();
    receive({ channel: channel.id, seq: 0, message: 0 });
    receive({ channel: channel.id, seq: 1, message: 1 });

    const got: number[] = [];
    channel.onmessage = (message) => {
      got.push(message);
      if (message === 1) throw new Error('handler bug');
    };
    receive({ channel: channel.id, seq: 2, message: 2 });

    expect(got).toEqual([0, 1, 2]);
  });
});

describe('events', () => {
  it('hands each event to every listener of its name until that listener unlistens', () => {
    const a: unknown[] = [];
    const b: unknown[] = [];
    const elsewhere: unknown[] = [];
    const unlistenA = listen('app-update://state', (payload) => a.push(payload));
    const unlistenB = listen('app-update://state', (payload) => b.push(payload));
    const unlistenElsewhere = listen('pedal://state', (payload) => elsewhere.push(payload));

    receive({ event: 'app-update://state', payload: { state: 'checking' } });
    unlistenA();
    unlistenA();
    receive({ event: 'app-update://state', payload: { state: 'idle' } });
    unlistenB();
    receive({ event: 'app-update://state', payload: { state: 'gone' } });
    unlistenElsewhere();

    expect(a).toEqual([{ state: 'checking' }]);
    expect(b).toEqual([{ state: 'checking' }, { state: 'idle' }]);
    expect(elsewhere).toEqual([]);
  });

  it('counts one handler listening twice as two listeners', () => {
    const got: unknown[] = [];
    const handler = (payload: unknown) => got.push(payload);
    const first = listen('e', handler);
    const second = listen('e', handler);

    receive({ event: 'e', payload: 1 });
    first();
    receive({ event: 'e', payload: 2 });
    second();
    receive({ event: 'e', payload: 3 });

    expect(got).toEqual([1, 1, 2]);
  });

  it('still reaches the other listeners when one throws', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const got: unknown[] = [];
    const unlisten = [
      listen('e', () => {
        throw new Error('listener bug');
      }),
      listen('e', (payload) => got.push(payload)),
    ];
    receive({ event: 'e', payload: 'p' });
    unlisten.forEach((stop) => stop());
    expect(got).toEqual(['p']);
  });
});
