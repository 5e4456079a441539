// The local maker server as development and tests start it: a data folder served under /configurator/v1.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const makerServer = path.join(repo, 'tools/maker-server');

function dataFolder() {
  const root = mkdtempSync(path.join(tmpdir(), 'vkt-maker-server-'));
  const data = path.join(root, 'data');
  mkdirSync(path.join(data, 'firmware'), { recursive: true });
  writeFileSync(path.join(data, 'firmware/catalogue.json'), '{"payload":"signed list"}');
  writeFileSync(path.join(data, 'firmware/vektorik-pedal-1.4.0.bin'), Buffer.from([0x3d, 0xb8, 0xf3, 0x96, 0x00, 0xff]));
  writeFileSync(path.join(root, 'outside.txt'), 'not to be served');
  symlinkSync(path.join(root, 'outside.txt'), path.join(data, 'link.txt'));
  return { root, data };
}

// Starts the server and resolves with the child and the lines it printed before it was ready.
function start(args) {
  return new Promise((resolve, reject) => {
    const child = spawn(makerServer, ['--port', '0', ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`maker-server did not get ready:\n${stdout}${stderr}`));
    }, 20000);
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      const ready = stdout.match(/^maker-server listening on (\S+)$/m);
      if (ready) {
        clearTimeout(timer);
        const certificate = stdout.match(/^maker-server certificate: (\S+)$/m);
        resolve({ child, baseUrl: ready[1], certificate: certificate?.[1], stderr: () => stderr });
      }
    });
    child.on('error', reject);
  });
}

function stop(child) {
  return new Promise((resolve) => {
    child.on('exit', resolve);
    child.kill('SIGTERM');
  });
}

// A GET with the path sent exactly as written (no normalisation of "..").
function get(baseUrl, rawPath, { ca } = {}) {
  const url = new URL(baseUrl);
  const client = url.protocol === 'https:' ? https : http;
  return new Promise((resolve, reject) => {
    const request = client.request(
      { host: url.hostname, port: url.port, path: url.pathname + rawPath, method: 'GET', ca },
      (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
      },
    );
    request.on('error', reject);
    request.end();
  });
}

test('serves the data folder under /configurator/v1 and refuses what is not there', async () => {
  const folder = dataFolder();
  const { child, baseUrl, stderr } = await start(['--data', folder.data]);
  try {
    assert.match(baseUrl, /^http:\/\/127\.0\.0\.1:\d+\/configurator\/v1$/);

    const catalogue = await get(baseUrl, '/firmware/catalogue.json');
    assert.equal(catalogue.status, 200);
    assert.equal(catalogue.headers['content-type'], 'application/json');
    assert.equal(catalogue.body.toString(), '{"payload":"signed list"}');

    const image = await get(baseUrl, '/firmware/vektorik-pedal-1.4.0.bin');
    assert.equal(image.status, 200);
    assert.deepEqual([...image.body], [0x3d, 0xb8, 0xf3, 0x96, 0x00, 0xff]);

    const missing = await get(baseUrl, '/rollout.json');
    assert.equal(missing.status, 404);
    assert.deepEqual(JSON.parse(missing.body), { error: { message: 'Not found: /rollout.json' } });

    for (const escape of ['/../../outside.txt', '/%2e%2e/outside.txt', '/firmware/..%2f..%2foutside.txt', '/link.txt']) {
      const answer = await get(baseUrl, escape);
      assert.equal(answer.status, 404, escape);
      assert.doesNotMatch(answer.body.toString(), /not to be served/, escape);
    }

    assert.match(stderr(), /GET \/configurator\/v1\/firmware\/catalogue\.json 200/);
  } finally {
    await stop(child);
    rmSync(folder.root, { recursive: true, force: true });
  }
});

test('serves HTTPS with a certificate made at start', async () => {
  const folder = dataFolder();
  const { child, baseUrl, certificate } = await start(['--data', folder.data, '--tls']);
  try {
    assert.match(baseUrl, /^https:\/\/127\.0\.0\.1:\d+\/configurator\/v1$/);
    assert.ok(certificate, 'prints the certificate path');
    const catalogue = await get(baseUrl, '/firmware/catalogue.json', { ca: readFileSync(certificate) });
    assert.equal(catalogue.status, 200);
    assert.equal(catalogue.body.toString(), '{"payload":"signed list"}');
  } finally {
    await stop(child);
    rmSync(folder.root, { recursive: true, force: true });
  }
});

// A request with a JSON body (or none) that answers the status, the headers and the parsed JSON body.
async function send(baseUrl, method, servicePath, { body, headers = {} } = {}) {
  const response = await fetch(baseUrl + servicePath, {
    method,
    headers: body === undefined ? headers : { 'Content-Type': 'application/json', ...headers },
    body: body === undefined ? undefined : typeof body === 'string' ? body : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, headers: response.headers, json: text ? JSON.parse(text) : null };
}

const CODE_CHARACTERS = '[23456789ABCDEFGHJKMNPQRSTUVWXYZ]{4}';

test('serves the notices document, and an empty list without one', async () => {
  const folder = dataFolder();
  const { child, baseUrl } = await start(['--data', folder.data]);
  try {
    assert.deepEqual((await send(baseUrl, 'GET', '/notices')).json, { notices: [] });
    const document = { notices: [{ id: 'n-1', level: 'info' }], note: 'kept as written' };
    writeFileSync(path.join(folder.data, 'notices.json'), JSON.stringify(document));
    const served = await send(baseUrl, 'GET', '/notices');
    assert.equal(served.status, 200);
    assert.deepEqual(served.json, document);
  } finally {
    await stop(child);
    rmSync(folder.root, { recursive: true, force: true });
  }
});

test('keeps shares under codes in the exact form until they are deleted with their key', async () => {
  const folder = dataFolder();
  const { child, baseUrl } = await start(['--data', folder.data]);
  try {
    const share = { kind: 'mechanical-setup', name: 'Soft', content: { spring: 3 }, appVersion: '1.2.3', pedal: 'vkt-pro', modelVersion: 2 };
    const created = await send(baseUrl, 'POST', '/shares', { body: share });
    assert.equal(created.status, 201);
    assert.deepEqual(Object.keys(created.json), ['code', 'deleteKey', 'expires']);
    assert.match(created.json.code, new RegExp(`^S-${CODE_CHARACTERS}-${CODE_CHARACTERS}$`));
    assert.match(created.json.deleteKey, /^[A-Za-z0-9_-]{16,128}$/);

    const opened = await send(baseUrl, 'GET', `/shares/${created.json.code}`);
    assert.equal(opened.status, 200);
    assert.deepEqual({ ...opened.json, sharedAt: 'any' },
      { code: created.json.code, kind: 'mechanical-setup', name: 'Soft', content: { spring: 3 }, sharedAt: 'any', pedal: 'vkt-pro', modelVersion: 2 });

    for (const refused of [{ ...share, kind: 'curve' }, { ...share, name: ' ' }, { kind: 'profile', name: 'x' }]) {
      const answer = await send(baseUrl, 'POST', '/shares', { body: refused });
      assert.equal(answer.status, 400, JSON.stringify(refused));
      assert.match(answer.json.error.message, /^The share can't be kept: /);
    }
    assert.equal((await send(baseUrl, 'POST', '/shares', { body: '[1]' })).status, 400);
    assert.equal((await send(baseUrl, 'POST', '/shares', { body: { ...share, content: 'x'.repeat(262144) } })).status, 413);

    const wrongKey = await send(baseUrl, 'DELETE', `/shares/${created.json.code}`, { headers: { 'X-Delete-Key': 'x'.repeat(32) } });
    assert.equal(wrongKey.status, 403);
    const deleted = await send(baseUrl, 'DELETE', `/shares/${created.json.code}`, { headers: { 'X-Delete-Key': created.json.deleteKey } });
    assert.equal(deleted.status, 204);
    const gone = await send(baseUrl, 'GET', `/shares/${created.json.code}`);
    assert.equal(gone.status, 404);
    assert.deepEqual(gone.json, { error: { message: "This code doesn't exist or has expired" } });
    assert.equal((await send(baseUrl, 'DELETE', `/shares/${created.json.code}`, { headers: { 'X-Delete-Key': created.json.deleteKey } })).status, 404);
  } finally {
    await stop(child);
    rmSync(folder.root, { recursive: true, force: true });
  }
});

test('answers 429 for the services throttle.json names, with the Retry-After it gives', async () => {
  const folder = dataFolder();
  const { child, baseUrl } = await start(['--data', folder.data]);
  try {
    const throttle = (settings) => writeFileSync(path.join(folder.data, 'throttle.json'), JSON.stringify(settings));
    throttle({ shares: { retryAfter: 300 } });
    const limited = await send(baseUrl, 'GET', '/shares/S-2345-6789');
    assert.equal(limited.status, 429);
    assert.equal(limited.headers.get('retry-after'), '300');
    assert.equal((await send(baseUrl, 'POST', '/support/uploads', { body: {} })).status, 201);

    throttle({ shares: {}, support: { retryAfter: null } });
    const withoutHint = await send(baseUrl, 'GET', '/shares/S-2345-6789');
    assert.equal(withoutHint.status, 429);
    assert.equal(withoutHint.headers.get('retry-after'), null);
    assert.equal((await send(baseUrl, 'POST', '/support/uploads', { body: {} })).status, 429);

    rmSync(path.join(folder.data, 'throttle.json'));
    assert.equal((await send(baseUrl, 'GET', '/shares/S-2345-6789')).status, 404);
  } finally {
    await stop(child);
    rmSync(folder.root, { recursive: true, force: true });
  }
});

test('takes support uploads, answers their code and delete key, and deletes them with the key', async () => {
  const folder = dataFolder();
  const { child, baseUrl } = await start(['--data', folder.data, '--test-readback']);
  try {
    const upload = { versions: { os: 'linux' }, parts: { systemLog: 'line\n' }, message: 'help' };
    const sent = await send(baseUrl, 'POST', '/support/uploads', { body: upload });
    assert.equal(sent.status, 201);
    assert.deepEqual(Object.keys(sent.json), ['code', 'deleteKey', 'deleteAfter']);
    assert.match(sent.json.code, new RegExp(`^D-${CODE_CHARACTERS}-${CODE_CHARACTERS}$`));
    assert.ok(Date.parse(sent.json.deleteAfter) > Date.now() + 89 * 24 * 3600 * 1000);
    assert.deepEqual((await send(baseUrl, 'GET', `/support/uploads/${sent.json.code}`)).json, upload);

    assert.equal((await send(baseUrl, 'POST', '/support/uploads', { body: 'not json' })).status, 400);
    const key = { 'X-VKT-Delete-Key': sent.json.deleteKey };
    assert.equal((await send(baseUrl, 'DELETE', `/support/uploads/${sent.json.code}`, { headers: { 'X-VKT-Delete-Key': 'other' } })).status, 403);
    assert.equal((await send(baseUrl, 'DELETE', `/support/uploads/${sent.json.code}`, { headers: key })).status, 204);
    assert.equal((await send(baseUrl, 'DELETE', `/support/uploads/${sent.json.code}`, { headers: key })).status, 404);
  } finally {
    await stop(child);
    rmSync(folder.root, { recursive: true, force: true });
  }
});

test('seeds demo notices that run now and follow the notice rules', async () => {
  const { seedDemo } = await import('../../tools/maker_server/services/notices.mjs');
  const folder = dataFolder();
  try {
    seedDemo(folder.data);
    const { notices } = JSON.parse(readFileSync(path.join(folder.data, 'notices.json'), 'utf8'));
    assert.ok(notices.length >= 2 && notices.length <= 3);
    for (const notice of notices) {
      assert.match(notice.id, /^[A-Za-z0-9._-]{1,64}$/);
      assert.ok(['info', 'warning', 'important'].includes(notice.level));
      assert.ok(notice.title.length <= 80 && notice.text.length <= 600);
      const start = Date.parse(notice.start);
      const end = Date.parse(notice.end);
      assert.ok(start < Date.now() && end > Date.now());
      assert.ok(end - start <= 90 * 24 * 3600 * 1000);
    }
  } finally {
    rmSync(folder.root, { recursive: true, force: true });
  }
});
