// The command line's firmware list and update against the local maker server (demo data): the simulated pedal
// is flashed by the flashing program the build ships and comes back with the new firmware.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { binary, userFolders } from './support/headless.mjs';
import { startMakerServer } from './support/maker_server.mjs';

let server;
let folders;
before(async () => {
  server = await startMakerServer({ demo: true, tls: true });
  folders = userFolders();
});
after(() => {
  server?.stop();
  if (folders) rmSync(folders.home, { recursive: true, force: true });
});

function run(args) {
  const result = spawnSync(binary, args, { env: { ...process.env, ...folders.env, ...server.env }, encoding: 'utf8', timeout: 150000 });
  return { code: result.status, stdout: result.stdout, stderr: result.stderr };
}

test('lists the firmware for this pedal, newest and recommended first', () => {
  const listed = run(['firmware', 'list', '--simulated-pedal=1.3.2', '--json']);
  assert.equal(listed.code, 0, listed.stderr);
  const { installed, choices } = JSON.parse(listed.stdout);
  assert.deepEqual(installed, { version: '1.3.2', buildId: 'sim12345', signingKey: 'vkt-1' });
  assert.ok(choices.length >= 2);
  assert.equal(choices[0].recommended, true);
  assert.ok(choices.slice(1).every((choice) => !choice.recommended));
  assert.ok(choices.every((choice) => choice.signingKey === 'vkt-1'), 'only images the pedal accepts');
  const versions = choices.map((choice) => choice.version.split('.').map(Number));
  for (let index = 1; index < versions.length; index++) assert.ok(versions[index - 1] >= versions[index], 'newest first');
  // The simulated pedal's build (sim12345) is none of the list's, so even 1.3.2 is another build of it.
  assert.ok(choices.some((choice) => choice.version === '1.3.2'));
  assert.ok(choices.every((choice) => choice.installed === false));

  const text = run(['firmware', 'list', '--simulated-pedal=1.3.2']);
  assert.match(text.stdout, /^Installed: v1\.3\.2 \(sim12345\)$/m);
  assert.match(text.stdout, new RegExp(`^  ${choices[0].version.replaceAll('.', '\\.')} — recommended`, 'm'));
});

test('updates the pedal with progress, and checks the version it comes back with', { timeout: 200000 }, () => {
  const listed = JSON.parse(run(['firmware', 'list', '--simulated-pedal=1.3.2', '--json']).stdout);
  const recommended = listed.choices[0];
  const updated = run(['firmware', 'update', '--simulated-pedal=1.3.2']);
  assert.equal(updated.code, 0, updated.stderr);
  assert.match(updated.stdout, /^Downloading +\[#{30}\] 100%$/m);
  assert.match(updated.stdout, /^Writing the firmware +\[#{30}\] 100%$/m);
  assert.match(updated.stdout, new RegExp(`The pedal runs firmware ${recommended.version.replaceAll('.', '\\.')} \\(${recommended.buildId}\\)\\.`));

  const older = run(['firmware', 'update', '1.4.0', '--simulated-pedal=1.3.2', '--json']);
  assert.equal(older.code, 0, older.stderr);
  const answer = JSON.parse(older.stdout);
  assert.match(answer.profiles.backup, /profile-backups\/[0-9A-F]+\.vkt-backup$/);
  assert.deepEqual(answer, {
    installed: '1.4.0',
    buildId: 'b7e01d40',
    updated: true,
    from: '1.3.2',
    retried: false,
    profiles: { compared: true, backup: answer.profiles.backup, changedProfiles: [], changedSettings: [] },
  });

  const unknown = run(['firmware', 'update', '9.9.9', '--simulated-pedal', '--json']);
  assert.equal(unknown.code, 1);
  assert.match(JSON.parse(unknown.stdout).error, /Firmware 9\.9\.9 is not in the list/);
  assert.equal(run(['firmware', 'update', 'latest', '--simulated-pedal']).code, 2);
});

test('a firmware update that resets two profiles says so, and restore puts them back', { timeout: 200000 }, () => {
  const scratch = mkdtempSync(path.join(tmpdir(), 'vkt-cli-update-'));
  const memory = path.join(scratch, 'pedal-memory');
  const pedal = ['--simulated-pedal=1.3.2', `--simulated-pedal-memory=${memory}`];
  try {
    // Two profiles of the owner's own, put on the pedal through a backup of it.
    const start = path.join(scratch, 'start.json');
    assert.equal(run(['backup', start, ...pedal]).code, 0);
    const mine = JSON.parse(readFileSync(start, 'utf8'));
    const curve = Array.from({ length: 17 }, (_, index) => Math.min(65535, index * index * 256));
    for (const [index, name] of [[1, 'Road'], [2, 'Rally']]) {
      mine.profiles[index].name = name;
      mine.profiles[index].software.brake.curve = curve;
    }
    writeFileSync(start, JSON.stringify(mine));
    const put = run(['restore', start, '--slots', '2,3', ...pedal]);
    assert.equal(put.code, 0, put.stderr);
    const snapshot = (name) => {
      const file = path.join(scratch, name);
      assert.equal(run(['backup', file, ...pedal]).code, 0);
      return JSON.parse(readFileSync(file, 'utf8')).profiles;
    };
    const before = snapshot('before.json');

    const updated = run(['firmware', 'update', '1.4.0', ...pedal, '--simulated-fault=update-resets-profiles']);
    assert.equal(updated.code, 0, updated.stderr);
    const kept = updated.stdout.match(/^Kept a copy of the profiles and brake settings \(firmware 1\.3\.2\) in (\S+)\.$/m);
    assert.ok(kept, updated.stdout);
    assert.match(updated.stdout, /^The new firmware reset profiles 2 \(Road\) and 3 \(Rally\)\. The copy from before the update \(firmware 1\.3\.2\) is kept in /m);
    assert.ok(updated.stdout.includes(`To put them back, run:\n  vkt-configurator restore ${kept[1]} --slots 2,3\n`), updated.stdout);
    // Never applied by itself: the pedal holds what the update left.
    const after = snapshot('after.json');
    assert.equal(after[1].name, '');
    assert.notDeepEqual(after[1], before[1]);
    assert.deepEqual(after[4], before[4]);

    const restored = run(['restore', kept[1], '--slots', '2,3', ...pedal, '--json']);
    assert.equal(restored.code, 0, restored.stderr);
    assert.deepEqual(JSON.parse(restored.stdout), { file: kept[1], profiles: [2, 3], settings: [] });
    assert.deepEqual(snapshot('restored.json'), before);
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});
