// Usage statistics end to end: the local maker server's statistics paths, and the real program in its
// headless face reporting to that server only once the user consents, and asking it to delete this
// computer's data when consent is turned off.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { eventually, logShows, startSession, userFolders } from './support/headless.mjs';
import { startMakerServer } from './support/maker_server.mjs';

const INSTALL_ID = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

// The maker server on a free port with an empty data folder and its read-back path.
async function startStatsServer() {
  const data = mkdtempSync(path.join(tmpdir(), 'vkt-stats-data-'));
  const server = await startMakerServer({ data, extraArgs: ['--test-readback'] });
  return {
    ...server,
    received: async () => (await fetch(`${server.baseUrl}/stats/received`)).json(),
    stop: async () => {
      await server.stop();
      rmSync(data, { recursive: true, force: true });
    },
  };
}

// The program in its headless face against the server, with per-user folders the test reads afterwards.
function startProgram(server) {
  const folders = userFolders();
  const session = startSession({ env: server.env, folders });
  return {
    ...session,
    statsFile: path.join(folders.env.XDG_DATA_HOME, 'com.vektorik.configurator/usage-statistics.json'),
    remove: () => rmSync(folders.home, { recursive: true, force: true }),
  };
}

async function post(url, body) {
  return fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body });
}

test('the maker server answers the statistics paths with 204 and refuses malformed reports', async () => {
  const server = await startStatsServer();
  try {
    const id = '0b7c3a52-1f0e-4d6a-9c3b-2e8f5a7d9c10';
    const report = { installId: id, appVersion: '1.2.3', os: 'linux', osVersion: '12.0', arch: 'x86_64', pedals: [] };
    assert.equal((await post(`${server.baseUrl}/stats/install`, JSON.stringify(report))).status, 204);
    const events = { installId: id, events: [{ kind: 'appUpdate', day: '2026-03-03', fromVersion: '1.1.0', toVersion: '1.2.3', result: 'installed' }] };
    assert.equal((await post(`${server.baseUrl}/stats/events`, JSON.stringify(events))).status, 204);
    assert.equal((await fetch(`${server.baseUrl}/stats/install/${id}`, { method: 'DELETE' })).status, 204);

    for (const [where, body] of [
      ['/stats/install', 'not json'],
      ['/stats/install', JSON.stringify({ ...report, installId: 'me' })],
      ['/stats/events', JSON.stringify({ installId: id, events: 'many' })],
    ]) {
      const refused = await post(`${server.baseUrl}${where}`, body);
      assert.equal(refused.status, 400, `${where} ${body}`);
      assert.equal(typeof (await refused.json()).error.message, 'string');
    }
    assert.equal((await fetch(`${server.baseUrl}/stats/install/not-an-id`, { method: 'DELETE' })).status, 400);

    assert.deepEqual(await server.received(), { installs: [report], events: [events], deletions: [id] });
    await logShows(server.log, /stats: install report \{"installId":"0b7c3a52/);
    await logShows(server.log, /stats: deleted the data of 0b7c3a52-1f0e-4d6a-9c3b-2e8f5a7d9c10/);
  } finally {
    await server.stop();
  }
});

test('the program reports only after consent and asks for deletion when it is turned off', async () => {
  const server = await startStatsServer();
  const program = startProgram(server);
  try {
    assert.deepEqual((await program.call('stats_status')).ok, { available: true, consent: null });
    // Nothing goes out before the user has answered, not even after the first loop run (2 s).
    await new Promise((resolve) => setTimeout(resolve, 2500));
    assert.deepEqual(await server.received(), { installs: [], events: [], deletions: [] });

    assert.equal((await program.call('stats_set_pedal', { pedal: { firmwareVersion: '1.2.0', buildId: 'b42' } })).ok, null);
    assert.deepEqual(await program.call('stats_set_consent', { on: true }), { id: 3, ok: null });
    assert.deepEqual((await program.call('stats_status')).ok, { available: true, consent: true });
    const { installs } = await eventually(async () => {
      const received = await server.received();
      return received.installs.length > 0 && received;
    }, 'the install report', 15000);
    assert.equal(installs.length, 1);
    const [report] = installs;
    assert.match(report.installId, INSTALL_ID);
    assert.deepEqual(
      { ...report, installId: undefined, osVersion: undefined },
      { installId: undefined, appVersion: '1.2.3', os: 'linux', osVersion: undefined, arch: 'x86_64', pedals: [{ firmwareVersion: '1.2.0', buildId: 'b42' }] },
    );
    assert.match(report.osVersion, /^\d{1,5}\.\d{1,5}$/);

    assert.equal((await program.call('stats_set_consent', { on: false })).ok, null);
    const { deletions } = await eventually(async () => {
      const received = await server.received();
      return received.deletions.length > 0 && received;
    }, 'the deletion', 15000);
    assert.deepEqual(deletions, [report.installId]);

    assert.equal(await program.close(), 0);
    const stored = JSON.parse(readFileSync(program.statsFile, 'utf8'));
    assert.deepEqual(Object.keys(stored), ['consent', 'installId', 'lastReport', 'lastAppVersion', 'queue', 'pendingDelete']);
    assert.deepEqual(stored, { consent: false, installId: null, lastReport: null, lastAppVersion: '1.2.3', queue: [], pendingDelete: null });
    assert.match(program.log(), /\[vkt_configurator_lib::stats\]\[INFO\] Usage statistics turned on/);
    assert.match(program.log(), /\[vkt_configurator_lib::stats\]\[INFO\] Usage statistics: the server deleted this PC's data/);
  } finally {
    await program.close();
    program.remove();
    await server.stop();
  }
});
