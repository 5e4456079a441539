// The local maker server's mechanism model over HTTP, as the interface calls it from the web view: the demo
// server answers "meta", "solve" and "correction", refuses malformed requests without falling over, and
// answers CORS for the program's origin and pages on this computer only.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';

import { startMakerServer } from './support/maker_server.mjs';

let server;
before(async () => {
  server = await startMakerServer({ demo: true });
});
after(() => server?.stop());

// One request with exactly these headers; answers the status, headers and the parsed JSON body (if any).
function request(method, path, { headers = {}, body } = {}) {
  const url = new URL(server.baseUrl + path);
  return new Promise((resolve, reject) => {
    const outgoing = http.request({ host: url.hostname, port: url.port, path: url.pathname, method, headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        const text = Buffer.concat(chunks).toString('utf8');
        resolve({ status: response.statusCode, headers: response.headers, json: text ? JSON.parse(text) : null });
      });
    });
    outgoing.on('error', reject);
    outgoing.end(body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body));
  });
}

const APP = { Origin: 'vkt://app', 'X-VKT-Client': 'app' };
const post = (path, body, headers = APP) => request('POST', path, { headers: { ...headers, 'Content-Type': 'application/json' }, body });

describe('the demo server computes the documents', () => {
  test('meta, a full and a single-frame solve of each pedal, and the standard brake correction', async () => {
    const meta = await request('GET', '/meta', { headers: APP });
    assert.equal(meta.status, 200);
    assert.equal(meta.headers['content-type'], 'application/json');
    assert.ok(meta.json.pacing.minSolveIntervalMs >= 0);
    for (const pedal of ['brake', 'clutch', 'throttle']) {
      const { defaults } = meta.json.pedals[pedal];
      const full = await post(`/${pedal}/solve`, { config: defaults });
      assert.equal(full.status, 200, pedal);
      assert.equal(full.json.validGeometry, true);
      assert.ok(full.json.frames.length > 40);
      assert.equal(full.json.modelVersion, meta.json.modelVersion);
      const single = await post(`/${pedal}/solve`, { config: defaults, frames: 'single', travelDeg: 7.5 });
      assert.equal(single.status, 200);
      assert.deepEqual(single.json.frames.map((frame) => frame.travelDeg), [7.5]);
    }
    const edited = await post('/clutch/solve', { config: meta.json.pedals.clutch.defaults, edit: { type: 'tune', action: 'biteUp' } });
    assert.equal(edited.json.editResult.changed, true);
    assert.equal(typeof edited.json.editResult.nextPhase, 'string');
    const standard = await post('/brake/correction', { config: meta.json.pedals.brake.defaults });
    assert.equal(standard.status, 200);
    assert.deepEqual(Object.keys(standard.json), ['modelVersion', 'tableId', 'config', 'loadCellKgf', 'footKgf', 'reach',
      'suggestedRange', 'rest']);
    assert.ok(standard.json.footKgf.every((kgf, i) => i === 0 || kgf > standard.json.footKgf[i - 1]));
  });
});

describe('malformed requests', () => {
  test('are refused with 400 and the member at fault, and the server keeps answering', async () => {
    const cases = [
      ['/brake/solve', 'not json', 'INVALID_REQUEST', undefined],
      ['/brake/solve', '[1, 2]', 'INVALID_REQUEST', undefined],
      ['/brake/solve', { config: { BJ: 'long' } }, 'INVALID_REQUEST', 'config.BJ'],
      ['/throttle/solve', { config: { endStop: 90 } }, 'INVALID_REQUEST', 'config.endStop'],
      ['/clutch/solve', { config: {}, edit: { type: 'tune', action: 'biteUp', phase: 7 } }, 'INVALID_REQUEST', 'edit.phase'],
      ['/brake/solve', { config: {}, frames: 'single', travelDeg: -1 }, 'INVALID_REQUEST', 'travelDeg'],
      ['/wheel/solve', { config: {} }, 'UNKNOWN_PEDAL', 'pedal'],
      ['/brake/correction', { config: { springs: 42 } }, 'INVALID_REQUEST', 'config.springs'],
      ['/brake/correction', {}, 'INVALID_REQUEST', 'config'],
    ];
    for (const [path, body, code, field] of cases) {
      const answer = await post(path, body);
      assert.equal(answer.status, 400, `${path} ${JSON.stringify(body)}`);
      assert.equal(answer.json.error.code, code);
      assert.equal(answer.json.error.field, field);
      assert.equal(typeof answer.json.error.message, 'string');
      assert.equal(answer.headers['access-control-allow-origin'], 'vkt://app', 'refusals can be read by the page too');
    }
    const impossible = await post('/brake/correction', { config: { rod: 55, BJ: 30 } });
    assert.equal(impossible.status, 422);
    assert.equal(impossible.json.error.code, 'INVALID_GEOMETRY');
    assert.equal((await post('/brake/solve', JSON.stringify({ config: {}, pad: 'x'.repeat(70000) }))).status, 413);
    assert.equal((await request('GET', '/brake/solve')).status, 404);
    assert.equal((await request('GET', '/meta')).status, 200);
    assert.doesNotMatch(server.log(), /failed/);
  });
});

describe('CORS', () => {
  const preflight = (path, origin, method = 'POST') => request('OPTIONS', path, {
    headers: { Origin: origin, 'Access-Control-Request-Method': method, 'Access-Control-Request-Headers': 'content-type,x-vkt-client' },
  });

  test('a preflight from the program\'s window or a page on this computer is answered for the paths it calls', async () => {
    for (const [path, origin, method] of [['/brake/solve', 'vkt://app', 'POST'], ['/brake/correction', 'vkt://app', 'POST'],
      ['/meta', 'vkt://app', 'GET'], ['/clutch/solve', 'http://127.0.0.1:41234', 'POST'], ['/notices', 'http://localhost:5173', 'GET']]) {
      const answer = await preflight(path, origin, method);
      assert.equal(answer.status, 204, `${origin} ${path}`);
      assert.equal(answer.headers['access-control-allow-origin'], origin);
      assert.ok(answer.headers['access-control-allow-methods'].split(', ').includes(method));
      const allowed = answer.headers['access-control-allow-headers'].toLowerCase().split(', ');
      assert.ok(allowed.includes('content-type') && allowed.includes('x-vkt-client'));
      assert.equal(answer.headers['access-control-allow-credentials'], undefined);
    }
  });

  test('a preflight from any other origin is refused, and answers name no other origin', async () => {
    for (const origin of ['https://example.com', 'null', 'vkt://app.example', 'http://127.0.0.1.example.com', 'https://127.0.0.1:8787']) {
      const answer = await preflight('/brake/solve', origin);
      assert.equal(answer.status, 403, origin);
      assert.equal(answer.headers['access-control-allow-origin'], undefined);
      const solved = await post('/brake/solve', { config: {}, frames: 'single', travelDeg: 1 }, { Origin: origin });
      assert.equal(solved.status, 200);
      assert.equal(solved.headers['access-control-allow-origin'], undefined, origin);
    }
    const fromApp = await request('GET', '/meta', { headers: APP });
    assert.equal(fromApp.headers['access-control-allow-origin'], 'vkt://app');
    assert.match(fromApp.headers.vary, /Origin/);
    assert.equal(fromApp.headers['access-control-expose-headers'], 'Retry-After');
  });
});
