// The application update end to end: the real program in the headless face checks the local maker server's
// channels over HTTPS, downloads and verifies a package signed with the development key, refuses a tampered
// one, and installs and restarts into a test AppImage.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { eventually, logShows, startSession, userFolders } from './support/headless.mjs';
import { startMakerServer } from './support/maker_server.mjs';
import { writeRelease } from '../../tools/maker_server/services/app_update.mjs';

const APPIMAGE_KEY = 'linux-x86_64-appimage';
const FILE_NAME = 'VKT_Pedals_Configurator-1.3.0-x86_64.AppImage';

let scratch;
before(() => {
  scratch = mkdtempSync(path.join(tmpdir(), 'vkt-app-update-'));
});
after(() => rmSync(scratch, { recursive: true, force: true }));

// A maker server with its own data folder, and the running "AppImage" the program believes it is.
async function setUp(name) {
  const data = path.join(scratch, `${name}-data`);
  const server = await startMakerServer({ tls: true, data });
  const appimage = path.join(scratch, `${name}.AppImage`);
  writeFileSync(appimage, '#!/bin/sh\necho old\n');
  chmodSync(appimage, 0o700);
  return { data, server, appimage, env: { ...server.env, APPIMAGE: appimage } };
}

const states = (session) => session.events('app-update://state').map((view) => view.status.state);

test('offers a newer version, streams the download and reaches ready; restart installs and starts it', async () => {
  const { data, server, appimage, env } = await setUp('install');
  const marker = path.join(scratch, 'restarted.txt');
  const newProgram = Buffer.from(`#!/bin/sh\nprintf '%s\\n' "$*" > '${marker}'\n`);
  writeRelease(data, {
    baseUrl: server.baseUrl,
    version: '1.3.0',
    notes: 'Faster start',
    packages: [{ platform: APPIMAGE_KEY, fileName: FILE_NAME, bytes: Buffer.concat([newProgram, Buffer.alloc(300000, 0x23)]) }],
  });
  const folders = userFolders();
  const session = startSession({ env, folders });
  try {
    const checked = await session.call('app_update_check_now');
    assert.equal(checked.ok.kind, 'appImage');
    // The demo server here has no firmware list, so the offer waits for the user.
    assert.equal(checked.ok.status.state, 'available');
    assert.deepEqual(checked.ok.status.offer, {
      version: '1.3.0', channel: 'stable', notes: 'Faster start', notesByVersion: [], firmware: null,
      security: false, file: FILE_NAME, installable: true,
    });

    assert.equal((await session.call('app_update_download')).ok, null);
    await eventually(() => states(session).includes('ready'), 'the ready state');
    const downloading = session.events('app-update://state').filter((view) => view.status.state === 'downloading');
    assert.ok(downloading.length >= 3, `only ${downloading.length} progress events`);
    assert.equal(downloading[0].status.done, 0);
    assert.equal(downloading.at(-1).status.done, downloading.at(-1).status.total);
    assert.deepEqual(states(session).slice(0, 2), ['checking', 'available']);
    await logShows(session.log, /App update: 1\.3\.0 downloaded and verified \(300\d+ bytes\)/);

    // Restart: the AppImage is replaced in place and started with the same arguments.
    session.call('app_update_restart');
    assert.equal(await session.close(), 0);
    assert.equal(readFileSync(marker, 'utf8'), '--headless --simulated-pedal\n');
    assert.ok(readFileSync(appimage).subarray(0, newProgram.length).equals(newProgram));
    assert.equal(statSync(appimage).mode & 0o111, 0o111);
    const pending = JSON.parse(readFileSync(path.join(folders.env.XDG_DATA_HOME, 'com.vektorik.configurator',
      'pending-update.json'), 'utf8'));
    assert.deepEqual(pending, { from: '1.2.3', to: '1.3.0', notes: 'Faster start' });
  } finally {
    await server.stop();
    rmSync(folders.home, { recursive: true, force: true });
  }
});

test('a tampered package is refused and nothing is installed', async () => {
  const { data, server, appimage, env } = await setUp('tampered');
  const bytes = Buffer.from('#!/bin/sh\necho new\n');
  const served = Buffer.from(bytes);
  served[12] ^= 0x01;
  writeRelease(data, {
    baseUrl: server.baseUrl, version: '1.3.0', packages: [{ platform: APPIMAGE_KEY, fileName: FILE_NAME, bytes, served }],
  });
  const session = startSession({ env });
  try {
    assert.equal((await session.call('app_update_check_now')).ok.status.state, 'available');
    await session.call('app_update_download');
    await eventually(() => states(session).includes('refused'), 'the refused state');
    assert.deepEqual(session.events('app-update://state').at(-1).status, { state: 'refused', version: '1.3.0' });
    await logShows(session.log, /App update: 1\.3\.0 refused, its signature isn't VKT's: /);
    assert.equal((await session.call('app_update_restart')).error, 'No update is ready');
    assert.equal(readFileSync(appimage, 'utf8'), '#!/bin/sh\necho old\n');
    assert.equal(await session.close(), 0);
  } finally {
    await server.stop();
  }
});

test('the demo data offers 1.3.0 and downloads it on its own', async () => {
  const server = await startMakerServer({ demo: true, tls: true });
  const appimage = path.join(scratch, 'demo.AppImage');
  writeFileSync(appimage, '#!/bin/sh\n');
  const session = startSession({ env: { ...server.env, APPIMAGE: appimage } });
  try {
    const checked = await session.call('app_update_check_now');
    assert.equal(checked.ok.status.offer.version, '1.3.0');
    assert.equal(checked.ok.status.offer.firmware, '1.4.0');
    // The signed firmware list is there, so the automatic download runs.
    await eventually(() => states(session).includes('ready'), 'the ready state');
    assert.equal(await session.close(), 0);
  } finally {
    await server.stop();
  }
});
