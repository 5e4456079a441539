// Flashing end to end: the real program, copied into a program folder of the test's own whose
// binaries/vkt-dfu-util replays a real dfu-util 0.11 transcript, fetches the firmware list from the local
// maker server, downloads an image and runs `flash_firmware` on the saved path.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { binary, channel, repo, startSession } from './support/headless.mjs';
import { startMakerServer } from './support/maker_server.mjs';

const transcripts = path.join(repo, 'tests/fixtures/dfu-util');

// The program beside a stand-in flashing program that replays transcript `name` and keeps its arguments.
function programFolder(name) {
  const folder = mkdtempSync(path.join(tmpdir(), 'vkt-flash-'));
  const program = path.join(folder, 'vkt-configurator');
  copyFileSync(binary, program);
  chmodSync(program, 0o755);
  mkdirSync(path.join(folder, 'binaries'));
  const replay = path.join(transcripts, name);
  const flasher = path.join(folder, 'binaries', 'vkt-dfu-util');
  writeFileSync(flasher, [
    '#!/bin/sh',
    `printf '%s\\n' "$@" > '${folder}/arguments'`,
    `cat '${replay}.stdout'`,
    `cat '${replay}.stderr' >&2`,
    `exit $(cat '${replay}.exit')`,
    '',
  ].join('\n'));
  chmodSync(flasher, 0o755);
  return { folder, program, arguments: () => readFileSync(path.join(folder, 'arguments'), 'utf8').split('\n').slice(0, -1) };
}

let server;
before(async () => {
  server = await startMakerServer({ demo: true, tls: true });
});
after(() => server?.stop());

async function downloadedImage(session) {
  const list = await session.call('fetch_firmware_catalogue');
  assert.ok(list.ok, JSON.stringify(list));
  const wanted = list.ok.entries.find((entry) => entry.version === '1.4.0');
  const download = await session.call('download_firmware', { sha256: wanted.sha256, onProgress: channel(1) });
  assert.ok(download.ok, JSON.stringify(download));
  return download.ok.path;
}

test('flashes a downloaded image with stages, progress and log lines on its channel', async () => {
  const flasher = programFolder('ok');
  const session = startSession({ env: server.env, program: flasher.program });
  try {
    const image = await downloadedImage(session);
    const flashed = await session.call('flash_firmware', { path: image, allowOtherKey: false, onEvent: channel(2) });
    assert.deepEqual(flashed, { id: flashed.id, ok: null });
    assert.deepEqual(flasher.arguments(), ['-d', '0483:a575,0483:ffff', '-a', '0', '-D', image]);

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
    assert.match(session.log(), /\[INFO\] Flashing firmware 1\.4\.0 \(.*vektorik-pedal-1\.4\.0-[0-9a-f]{12}\.bin, sha256 [0-9a-f]{64}\)/);

    // The pedal is free again: a connection is allowed once the update has ended.
    const connected = await session.call('connect_device', { vid: 1155, pid: 42357 });
    assert.equal(connected.error, undefined, JSON.stringify(connected));
  } finally {
    await session.close();
    rmSync(flasher.folder, { recursive: true, force: true });
  }
});

test('answers a failed flash with its failure object', async () => {
  const flasher = programFolder('two');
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
    assert.match(session.log(), /\[ERROR\] Flashing failed \(severalPedals\), exit code Some\(74\):/);
  } finally {
    await session.close();
    rmSync(flasher.folder, { recursive: true, force: true });
  }
});
