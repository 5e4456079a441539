// Flashing end to end: the real program with the simulated pedal fetches the firmware list from the local
// maker server, downloads an image and runs `flash_firmware` on the saved path. The simulated pedal is flashed
// by binaries/vkt-dfu-util-simulated: in a program folder of the test's own that is a script replaying a real
// dfu-util 0.11 transcript; the last test runs the one the build ships.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';

import { programReplaying } from './support/flash_program.mjs';
import { channel, logShows, startSession } from './support/headless.mjs';
import { startMakerServer } from './support/maker_server.mjs';

let server;
before(async () => {
  server = await startMakerServer({ demo: true, tls: true });
});
after(() => server?.stop());

async function downloadedImage(session, key = 'vkt-1') {
  const list = await session.call('fetch_firmware_catalogue');
  assert.ok(list.ok, JSON.stringify(list));
  const wanted = list.ok.entries.find((entry) => entry.version === '1.4.0' && entry.signingKey === key);
  const download = await session.call('download_firmware', { sha256: wanted.sha256, onProgress: channel(1) });
  assert.ok(download.ok, JSON.stringify(download));
  return download.ok.path;
}

test('flashes a downloaded image with stages, progress and log lines on its channel', async () => {
  const flasher = programReplaying('ok');
  const session = startSession({ env: server.env, program: flasher.program });
  try {
    const image = await downloadedImage(session);
    const flashed = await session.call('flash_firmware', { path: image, allowOtherKey: false, onEvent: channel(2) });
    assert.deepEqual(flashed, { id: flashed.id, ok: null });
    // The flashing program reads the checked bytes through a sealed copy, not the file that could change.
    const args = flasher.arguments();
    assert.deepEqual(args.slice(0, 5), ['-d', '0483:a575,0483:ffff', '-a', '0', '-D']);
    assert.match(args[5], /^\/dev\/fd\/\d+$/);

    const events = session.messages(2);
    assert.deepEqual(events.filter((event) => event.kind === 'stage').map((event) => event.stage),
      ['detaching', 'writing', 'finishing']);
    assert.deepEqual(events.filter((event) => event.kind === 'progress').map((event) => event.percent),
      Array.from({ length: 26 }, (_, i) => i * 4));
    const lines = events.filter((event) => event.kind === 'log').map((event) => event.line);
    assert.equal(lines[0], 'dfu-util 0.11');
    assert.ok(lines.includes('Download done.'));
    assert.deepEqual(lines.filter((line) => line.startsWith('Download\t')), ['Download\t[=========================] 100%       184320 bytes']);
    assert.ok(!events.some((event) => event.kind === 'retry'));
    await logShows(session.log, /\[INFO\] Flashing firmware 1\.4\.0 \(.*vektorik-pedal-1\.4\.0-[0-9a-f]{12}\.bin, sha256 [0-9a-f]{64}\)/);

    // The pedal is free again: once it has restarted, a connection is allowed.
    assert.equal((await session.call('wait_for_pedal', { timeoutMs: 30000 })).ok, true);
    const connected = await session.call('connect_device', { vid: 1155, pid: 42357 });
    assert.equal(connected.error, undefined, JSON.stringify(connected));
  } finally {
    await session.close();
    flasher.remove();
  }
});

test('answers a failed flash with its failure object', async () => {
  const flasher = programReplaying('two');
  const session = startSession({ env: server.env, program: flasher.program });
  try {
    const notChecked = await session.call('flash_firmware',
      { path: path.join(flasher.folder, 'other.bin'), allowOtherKey: false, onEvent: channel(3) });
    assert.deepEqual(notChecked.error, { code: 'notVerified', message: "This image wasn't checked first", inUpdateMode: false, log: '' });

    const image = await downloadedImage(session);
    const failed = await session.call('flash_firmware', { path: image, allowOtherKey: false, onEvent: channel(4) });
    assert.deepEqual(Object.keys(failed.error), ['code', 'message', 'inUpdateMode', 'log']);
    assert.equal(failed.error.code, 'severalPedals');
    assert.equal(failed.error.message, 'More than one pedal set is connected. Unplug all but the one to update, then try again.');
    assert.equal(failed.error.inUpdateMode, false);
    assert.match(failed.error.log, /More than one DFU capable USB device found!/);
    await logShows(session.log, /\[ERROR\] Flashing failed \(severalPedals\), exit code Some\(74\):/);
  } finally {
    await session.close();
    flasher.remove();
  }
});

test('updates the simulated pedal through its own flashing program, and it comes back with the new firmware', { timeout: 60000 }, async () => {
  const session = startSession({ env: server.env, args: ['--simulated-pedal=1.3.2'] });
  try {
    const image = await downloadedImage(session);
    const flashed = await session.call('flash_firmware', { path: image, allowOtherKey: false, onEvent: channel(5) });
    assert.equal(flashed.error, undefined, JSON.stringify(flashed));
    const events = session.messages(5);
    assert.deepEqual(events.filter((event) => event.kind === 'stage').map((event) => event.stage),
      ['detaching', 'writing', 'finishing']);
    assert.equal(events.filter((event) => event.kind === 'progress').at(-1).percent, 100);
    assert.ok(events.some((event) => event.kind === 'log' && event.line === 'Download done.'));

    assert.equal((await session.call('wait_for_pedal', { timeoutMs: 30000 })).ok, true);
    assert.equal((await session.call('connect_device', { vid: 1155, pid: 42357 })).error, undefined);
    const firmware = (await session.call('read_firmware_info')).ok;
    assert.deepEqual([firmware.major, firmware.minor, firmware.patch, firmware.buildId], [1, 4, 0, 'b7e01d40']);
    await logShows(session.log, /The simulated pedal installs firmware 1\.4\.0 and restarts/);
  } finally {
    await session.close();
  }
});
