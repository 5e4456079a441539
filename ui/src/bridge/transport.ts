// The one path to the desktop host: a JSON text out, a JSON text back.

interface TextPort {
  postMessage(text: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { vkt?: TextPort } };
    // Stands in for the desktop host when the page runs in a plain browser under test.
    __vktShim?: TextPort;
    __vktBridge?: { receive(message: unknown): void };
  }
}

export const HOST_UNAVAILABLE = 'The desktop host is not available';
export const MALFORMED_REPLY = 'The desktop host sent a reply that could not be read';

function port(): TextPort | undefined {
  return window.webkit?.messageHandlers?.vkt ?? window.__vktShim;
}

// False in a plain browser without the test shim: callers then fall back to what a browser can do.
export function hasHost(): boolean {
  return port() !== undefined;
}

// Resolves with the reply's "ok" value; rejects with its "error" value untouched (a text or an error
// object), because callers tell the two apart to decide what to show.
export async function request(message: object): Promise<unknown> {
  const target = port();
  if (!target) throw HOST_UNAVAILABLE;

  const replyText = await target.postMessage(JSON.stringify(message));
  if (typeof replyText !== 'string') throw MALFORMED_REPLY;

  let reply: unknown;
  try {
    reply = JSON.parse(replyText);
  } catch {
    throw MALFORMED_REPLY;
  }
  if (typeof reply === 'object' && reply !== null && !Array.isArray(reply)) {
    if ('ok' in reply) return reply.ok;
    if ('error' in reply) throw reply.error;
  }
  throw MALFORMED_REPLY;
}
