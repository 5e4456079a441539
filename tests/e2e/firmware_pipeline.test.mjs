// The firmware pipeline end to end: the real program in the headless face fetches the signed firmware list
// from the local maker server's demo data over HTTPS, applies the rollout, downloads an image and proves it.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createHash } from 'node:crypto';

import { channel, logShows, startSession } from './support/headless.mjs';
import { startMakerServer } from './support/maker_server.mjs';

let server;
before(async () => {
  server = await startMakerServer({ demo: true, tls: true });
});
after(() => server?.stop());

test('fetches the signed list and downloads a proven image from the demo server', async () => {
  const session = startSession({ env: server.env });
  const list = await session.call('fetch_firmware_catalogue');
  assert.ok(list.ok, JSON.stringify(list));
  // The staged 1.4.1 is rolled out to every computer by the demo rollout file; each release comes for two keys.
  const forDev = list.ok.entries.filter((entry) => entry.signingKey === 'dev');
  assert.deepEqual(forDev.map((entry) => [entry.version, entry.channel]),
    [['1.3.2', 'stable'], ['1.4.0', 'stable'], ['1.4.1', 'staged'], ['1.5.0', 'beta']]);
  assert.equal(list.ok.entries.filter((entry) => entry.signingKey === 'vkt-1').length, forDev.length);
  assert.deepEqual(Object.keys(list.ok.entries[0]),
    ['version', 'buildId', 'channel', 'released', 'url', 'size', 'sha256', 'minApp', 'security', 'notes', 'signingKey']);

  const wanted = forDev[1];
  const download = await session.call('download_firmware', { sha256: wanted.sha256.toUpperCase(), onProgress: channel(1) });
  assert.ok(download.ok, JSON.stringify(download));
  assert.match(download.ok.path, /\/firmware\/vektorik-pedal-1\.4\.0-[0-9a-f]{12}\.bin$/);
  assert.deepEqual(download.ok.image, {
    version: '1.4.0', buildNum: 400, buildId: 'b7e01d40', size: wanted.size, sha256: download.ok.image.sha256, signingKey: 'dev',
  });
  const saved = readFileSync(download.ok.path);
  assert.equal(createHash('sha256').update(saved).digest('hex'), wanted.sha256);
  const progress = session.messages(1);
  assert.ok(progress.length >= 1);
  assert.deepEqual(progress.at(-1), { received: wanted.size, total: wanted.size });

  assert.equal((await session.call('download_firmware', { sha256: 'ab'.repeat(32), onProgress: channel(2) })).error,
    "That firmware isn't in the firmware list");
  await logShows(session.log, /Firmware 1\.4\.0 verified and saved to /);
  assert.equal(await session.close(), 0);
});

test('does not trust the demo server without its certificate', async () => {
  const session = startSession({ env: { VKT_SERVER_URL: server.baseUrl } });
  const list = await session.call('fetch_firmware_catalogue');
  assert.equal(list.ok, undefined);
  assert.match(list.error, /^Could not reach https:\/\/127\.0\.0\.1:\d+\/configurator\/v1\/firmware\/catalogue\.json: /);
  assert.equal(await session.close(), 0);
});
