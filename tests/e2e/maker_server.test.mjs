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
