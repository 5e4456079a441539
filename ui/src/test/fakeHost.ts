import { vi } from 'vitest';

export type Reply = { ok: unknown } | { error: unknown };
export type Answer = (request: Record<string, unknown>) => Reply | Promise<Reply>;

// Installs a stand-in for WebKit's script message handler that answers as the program does: a JSON text
// in, a promise of a JSON text out. Returns the mock so tests can read what was sent.
export function installFakeHost(answer: Answer) {
  const postMessage = vi.fn(async (text: string) => {
    const request = JSON.parse(text) as Record<string, unknown>;
    return JSON.stringify(await answer(request));
  });
  window.webkit = { messageHandlers: { vkt: { postMessage } } };
  return postMessage;
}

export function sent(postMessage: ReturnType<typeof installFakeHost>): unknown[] {
  return postMessage.mock.calls.map(([text]) => JSON.parse(text) as unknown);
}

export function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}
