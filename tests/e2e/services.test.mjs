// The online services end to end: the real program in its headless face against tools/maker-server, for
// shared codes (HTTPS only), notices and support diagnostics.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { logShows, startSession } from './support/headless.mjs';
import { startMakerServer } from './support/maker_server.mjs';

const SHARE_CODE = /^S-[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{4}$/;
const SUPPORT_CODE = /^D-[2-9A-HJKMNP-Z]{4}-[2-9A-HJKMNP-Z]{4}$/;
const INSTALL_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

const NOTICES = [
  { id: 'n-1', level: 'info', title: 'Hello', text: 'A notice', start: '2026-01-01T00:00:00Z', end: '2026-02-01T00:00:00Z' },
  { id: 'n-2', level: 'warning', title: 'Careful', text: 'Another', start: '2026-01-01T00:00:00Z', end: '2026-02-01T00:00:00Z', extra: [1] },
];

// A data folder with a notices document, removed by the returned function.
function dataFolder() {
  const data = mkdtempSync(path.join(tmpdir(), 'vkt-services-data-'));
  writeFileSync(path.join(data, 'notices.json'), JSON.stringify({ notices: NOTICES, publishedBy: 'test' }));
  return { data, remove: () => rmSync(data, { recursive: true, force: true }) };
}

async function withProgram(server, body) {
  const session = startSession({ env: server.env });
  try {
    await body(session);
  } finally {
    assert.equal(await session.close(), 0);
  }
}

test('shares a profile as a code, opens it, deletes it, and reports a rate limit', async () => {
  const folder = dataFolder();
  const server = await startMakerServer({ tls: true, data: folder.data });
  try {
    await withProgram(server, async (session) => {
      assert.equal((await session.call('shares_available')).ok, true);
      const content = { curves: { clutch: [0, 4096, 65535] }, calibration: { ch1_offset: 12 } };
      const created = (await session.call('share_create', { kind: 'profile', pedal: null, name: 'Rain race', content })).ok;
      assert.match(created.code, SHARE_CODE);
      assert.match(created.deleteKey, /^[A-Za-z0-9_-]{16,128}$/);
      assert.ok(Date.parse(created.expires) > Date.now());

      const opened = (await session.call('share_open', { code: created.code })).ok;
      assert.deepEqual({ ...opened, sharedAt: undefined },
        { code: created.code, kind: 'profile', name: 'Rain race', content, sharedAt: undefined });

      assert.equal((await session.call('share_delete', { code: created.code, deleteKey: created.deleteKey })).ok, null);
      assert.deepEqual((await session.call('share_open', { code: created.code })).error,
        { kind: 'notFound', message: "This code doesn't exist or has expired", retryAfter: null });
      // A share that is already gone counts as deleted.
      assert.equal((await session.call('share_delete', { code: created.code, deleteKey: created.deleteKey })).ok, null);
      assert.deepEqual((await session.call('share_open', { code: 's-2345-6789' })).error,
        { kind: 'notFound', message: "That isn't a share code.", retryAfter: null });

      // Only with statistics consent does a share carry the installation id.
      assert.doesNotMatch(server.log(), /keeps a profile "Rain race" from/);
      assert.equal((await session.call('stats_set_consent', { on: true })).ok, null);
      assert.match((await session.call('share_create', { kind: 'profile', pedal: null, name: 'Dry', content: {} })).ok.code, SHARE_CODE);
      await logShows(server.log, /keeps a profile "Dry" from [0-9a-f-]{36}\n/);

      writeFileSync(path.join(folder.data, 'throttle.json'), JSON.stringify({ shares: { retryAfter: 300 } }));
      assert.deepEqual((await session.call('share_open', { code: created.code })).error,
        { kind: 'rateLimited', message: 'Too many requests from this computer; try again later', retryAfter: 300 });
    });
    await logShows(server.log, /shares: S-\S+ keeps a profile "Rain race"/);
  } finally {
    await server.stop();
    folder.remove();
  }
});

test('fetches notices and sends diagnostics to a plain-http server on this computer, without shares', async () => {
  const folder = dataFolder();
  const server = await startMakerServer({ data: folder.data, extraArgs: ['--test-readback'] });
  try {
    await withProgram(server, async (session) => {
      assert.equal((await session.call('shares_available')).ok, false);
      assert.deepEqual((await session.call('share_create', { kind: 'profile', name: 'x', content: {} })).error,
        { kind: 'failed', message: 'this app has no VKT server for shared codes', retryAfter: null });

      assert.deepEqual((await session.call('fetch_notices')).ok, NOTICES);

      assert.deepEqual((await session.call('support_status')).ok, { available: true });
      const systemLog = (await session.call('support_system_log')).ok;
      assert.deepEqual(Object.keys(systemLog), ['text', 'shortened', 'home', 'user', 'os', 'osVersion']);
      assert.match(systemLog.text, /\[vkt_configurator_lib::server\]\[INFO\] VKT server: /);
      assert.equal(systemLog.os, 'linux');
      assert.match(systemLog.osVersion, /^\d+\.\d+$/);

      const upload = { versions: { os: 'linux' }, parts: { systemLog: systemLog.text }, message: 'Soft brake', installId: 'made-up' };
      const sent = (await session.call('support_send', { body: JSON.stringify(upload) })).ok;
      assert.equal(sent.status, 201);
      assert.equal(sent.retryAfter, null);
      const receipt = JSON.parse(sent.body);
      assert.match(receipt.code, SUPPORT_CODE);
      assert.ok(Date.parse(receipt.deleteAfter) > Date.now());
      // Without statistics consent the upload goes without any installation id.
      const received = await (await fetch(`${server.baseUrl}/support/uploads/${receipt.code}`)).json();
      assert.deepEqual(received, { versions: upload.versions, parts: upload.parts, message: upload.message });

      // With consent, the program's own installation id replaces whatever the page put there.
      assert.equal((await session.call('stats_set_consent', { on: true })).ok, null);
      const withConsent = JSON.parse((await session.call('support_send', { body: JSON.stringify(upload) })).ok.body);
      const receivedWithConsent = await (await fetch(`${server.baseUrl}/support/uploads/${withConsent.code}`)).json();
      assert.match(receivedWithConsent.installId, INSTALL_ID);
      assert.equal((await session.call('stats_set_consent', { on: false })).ok, null);

      assert.equal((await session.call('support_send', { body: '[1, 2]' })).error, "the diagnostics aren't a JSON object");
      assert.equal((await session.call('support_delete', { code: 'S-2345-6789', deleteKey: 'k' })).error,
        "S-2345-6789 isn't a support code");

      const deleted = (await session.call('support_delete', { code: receipt.code, deleteKey: receipt.deleteKey })).ok;
      assert.deepEqual(deleted, { status: 204, body: '', retryAfter: null });
      assert.equal((await session.call('support_delete', { code: receipt.code, deleteKey: receipt.deleteKey })).ok.status, 404);
      await logShows(session.log, /\[vkt_configurator_lib::support\]\[INFO\] Diagnostics sent/);
    });
  } finally {
    await server.stop();
    folder.remove();
  }
});

test('answers an empty list of notices when the server publishes none', async () => {
  const data = mkdtempSync(path.join(tmpdir(), 'vkt-services-empty-'));
  const server = await startMakerServer({ data });
  try {
    await withProgram(server, async (session) => {
      assert.deepEqual((await session.call('fetch_notices')).ok, []);
    });
  } finally {
    await server.stop();
    rmSync(data, { recursive: true, force: true });
  }
});
