import type { ServerInfo } from '../bridge';
import { isBrakeCorrection, type BrakeCorrection } from './brake/correction';
import { serverInfo } from './hostInfo';

// A failed request to the configurator server. Codes: "OFFLINE", "INVALID_RESPONSE", "UNAVAILABLE",
// "HTTP_<status>", or the code the server sent.
export class ServerError extends Error {
  readonly code: string;
  readonly status?: number;
  readonly field?: string;

  constructor(code: string, message: string, status?: number, field?: string) {
    super(message);
    this.name = 'ServerError';
    this.code = code;
    if (status !== undefined) this.status = status;
    if (field !== undefined) this.field = field;
  }
}

export interface ServerDescription {
  modelVersion: string;
  pacing?: { minSolveIntervalMs?: unknown };
  pedals: Record<string, unknown>;
  [key: string]: unknown;
}

type ServerKind = ServerInfo['kind'];

const GET_TIMEOUT_MS = 8000;
const POST_TIMEOUT_MS = 30000;
const MAX_SOLVE_INTERVAL_MS = 10000;

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function isDescription(value: unknown): value is ServerDescription {
  return isObject(value) && typeof value.modelVersion === 'string' && isObject(value.pedals);
}

export interface ServerClient {
  readonly baseUrl: string;
  readonly kind: ServerKind;
  meta(): Promise<ServerDescription>;
  solve(pedal: string, body: unknown): Promise<Record<string, unknown>>;
  correction(body: unknown): Promise<BrakeCorrection>;
  // How long a view still has to wait before it may start the next solve.
  solveWaitMs(now?: number): number;
}

export function createServerClient(url: string, kind: ServerKind, fetchImpl: typeof fetch = (...a) => fetch(...a)): ServerClient {
  const baseUrl = url.replace(/\/+$/, '');
  let minSolveIntervalMs = 0;
  let lastSolveStart: number | null = null;

  const offline = () =>
    new ServerError(
      'OFFLINE',
      kind === 'embedded'
        ? "The app's built-in VKT server isn't answering. If this stays, restart the app."
        : "Can't reach VKT's server. Check your internet connection, or try again later.",
    );

  async function request<T>(
    method: 'GET' | 'POST',
    path: string,
    body: unknown,
    expected: string,
    accept: (value: unknown) => boolean,
  ): Promise<T> {
    const headers: Record<string, string> = { 'X-VKT-Client': 'app' };
    if (body !== undefined) headers['Content-Type'] = 'application/json';
    const abort = new AbortController();
    const timer = setTimeout(() => abort.abort(), method === 'GET' ? GET_TIMEOUT_MS : POST_TIMEOUT_MS);
    let response: Response;
    let text: string;
    try {
      response = await fetchImpl(baseUrl + path, {
        method,
        headers,
        signal: abort.signal,
        ...(body !== undefined ? { body: JSON.stringify(body) } : {}),
      });
      text = await response.text();
    } catch {
      throw offline();
    } finally {
      clearTimeout(timer);
    }
    if (response.status >= 500) throw offline();
    if (!response.ok) {
      let error: Record<string, unknown> = {};
      try {
        const parsed: unknown = JSON.parse(text);
        if (isObject(parsed) && isObject(parsed.error)) error = parsed.error;
      } catch {
        // A refusal without a JSON body is described by its status.
      }
      const retryAfter = response.headers.get('Retry-After');
      const message =
        typeof error.message === 'string'
          ? error.message
          : response.status === 429 && retryAfter !== null
            ? `Too many requests, retry in ${retryAfter} s.`
            : response.statusText;
      throw new ServerError(
        typeof error.code === 'string' ? error.code : `HTTP_${response.status}`,
        message,
        response.status,
        typeof error.field === 'string' ? error.field : undefined,
      );
    }
    let parsed: unknown;
    try {
      parsed = JSON.parse(text);
    } catch {
      throw new ServerError('INVALID_RESPONSE', `Empty or invalid JSON from ${path}.`);
    }
    if (!accept(parsed)) throw new ServerError('INVALID_RESPONSE', `The VKT server sent ${expected} this app can't read.`);
    return parsed as T;
  }

  return {
    baseUrl,
    kind,
    async meta() {
      const description = await request<ServerDescription>('GET', '/meta', undefined, 'a configurator description', isDescription);
      const announced = description.pacing?.minSolveIntervalMs;
      if (typeof announced === 'number' && announced >= 0) minSolveIntervalMs = Math.min(announced, MAX_SOLVE_INTERVAL_MS);
      return description;
    },
    solve(pedal, body) {
      lastSolveStart = Date.now();
      return request('POST', `/${pedal}/solve`, body, 'a solution', isObject);
    },
    correction(body) {
      return request('POST', '/brake/correction', body, 'a brake correction', isBrakeCorrection);
    },
    solveWaitMs(now = Date.now()) {
      return lastSolveStart === null ? 0 : Math.max(0, lastSolveStart + minSolveIntervalMs - now);
    },
  };
}

let shared: Promise<ServerClient> | null = null;

// One client for the whole interface; a failure to make it is not kept.
export function serverClient(): Promise<ServerClient> {
  if (shared) return shared;
  const making = serverInfo().then(({ url, kind, problem }) => {
    if (!url) throw new ServerError('UNAVAILABLE', problem || 'The pedal configurator is not available in this build.');
    return createServerClient(url, kind);
  });
  shared = making;
  making.catch(() => {
    if (shared === making) shared = null;
  });
  return making;
}
