// The command line as owners and scripts use it: the real program, one subcommand per run, against the
// simulated pedal, which keeps what it stores between runs in a memory file as a real pedal would.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { binary, userFolders } from './support/headless.mjs';

// One pedal for a test: its memory file and a folder for the test's files.
function pedal(firmware) {
  const folder = mkdtempSync(path.join(tmpdir(), 'vkt-cli-'));
  const folders = userFolders();
  const memory = path.join(folder, 'pedal-memory');
  const simulated = firmware ? `--simulated-pedal=${firmware}` : '--simulated-pedal';
  const run = (args, { simulatedPedal = true, version = simulated } = {}) => {
    const pedalArgs = simulatedPedal ? [version, `--simulated-pedal-memory=${memory}`].flat() : [];
    const result = spawnSync(binary, [...args, ...pedalArgs], {
      env: { ...process.env, ...folders.env },
      encoding: 'utf8',
      timeout: 30000,
    });
    return { code: result.status, stdout: result.stdout, stderr: result.stderr };
  };
  const json = (args, options) => {
    const result = run([...args, '--json'], options);
    return { ...result, value: result.stdout.trim() ? JSON.parse(result.stdout) : undefined };
  };
  const file = (name) => path.join(folder, name);
  const done = () => {
    rmSync(folder, { recursive: true, force: true });
    rmSync(folders.home, { recursive: true, force: true });
  };
  return { run, json, file, memory, done };
}

const CURVE_UP = Array.from({ length: 17 }, (_, index) => index * 4000);
const CURVE_DOWN = Array.from({ length: 17 }, (_, index) => 65535 - index * 4000);

function profileFile(software, extra = {}) {
  return JSON.stringify({
    metadata: { fileVersion: 1, createdAt: '2026-01-01T00:00:00.000Z', generator: 'Vektorik Configurator', profileName: 'Test' },
    type: 'vkt_profile',
    software,
    hardware: {},
    ...extra,
  });
}

// Everything the pedal stores, as a backup shows it, without the time it was taken.
function stored(p, name = 'snapshot.json') {
  const result = p.run(['backup', p.file(name)]);
  assert.equal(result.code, 0, result.stderr);
  const backup = JSON.parse(readFileSync(p.file(name), 'utf8'));
  delete backup.metadata.createdAt;
  return backup;
}

test('answers info, devices and profile list in text and in JSON', (t) => {
  const p = pedal();
  t.after(p.done);
  const info = p.json(['info']);
  assert.equal(info.code, 0);
  assert.match(info.value.pedalUid, /^[0-9A-F]{24}$/);
  assert.equal(info.value.firmware.version, '1.2.0');
  assert.deepEqual(info.value.activeProfile, { slot: 1, name: 'Profile 1' });
  assert.ok(info.value.features.includes('inputResponse'));
  assert.match(p.run(['info']).stdout, /^Firmware: +1\.2\.0 \(build sim12345/m);

  const devices = p.json(['devices']);
  assert.equal(devices.code, 0);
  assert.equal(devices.value.pedalFound, true);
  assert.equal(devices.value.access.canOpen, true);
  assert.deepEqual(devices.value.devices[0], {
    vid: 1155, pid: 42357, manufacturer: 'Vektorik', product: 'VKT Pedals (Simulated)', serial_number: 'SIM-0001', pedal: true,
  });

  const list = p.json(['profile', 'list']);
  assert.equal(list.code, 0);
  assert.equal(list.value.profiles.length, 10);
  assert.deepEqual(list.value.profiles[0], { slot: 1, name: '', displayName: 'Profile 1', active: true });
  assert.match(p.run(['profile', 'list']).stdout, /^\* P1 +Profile 1$/m);
});

test('live gives one reading per channel, or one JSON line per reading', (t) => {
  const p = pedal();
  t.after(p.done);
  const once = p.run(['live', '--once']);
  assert.equal(once.code, 0);
  const lines = once.stdout.trim().split('\n');
  assert.deepEqual(lines.map((line) => line.split(/\s+/)[0]), ['Clutch', 'Brake', 'Throttle']);
  assert.match(lines[1], /raw +\d+ +out +\d+ \[[#.]{30}\] +\d+%/);

  const counted = p.run(['live', '--count', '3', '--json']);
  assert.equal(counted.code, 0);
  const readings = counted.stdout.trim().split('\n').map((line) => JSON.parse(line));
  assert.equal(readings.length, 3);
  for (const reading of readings) {
    assert.deepEqual(Object.keys(reading), ['clutch', 'brake', 'throttle']);
    for (const channel of Object.values(reading)) {
      assert.ok(Number.isInteger(channel.raw) && channel.raw < 2 ** 24);
      assert.ok(Number.isInteger(channel.output) && channel.output <= 65535);
    }
  }
});

test('exit codes: usage errors are 2, no pedal is 3, a failure is 1', (t) => {
  const p = pedal();
  t.after(p.done);
  const cases = [
    { args: ['bogus'], code: 2, stderr: /unknown command "bogus"/ },
    { args: ['profile'], code: 2, stderr: /profile needs one of/ },
    { args: ['profile', 'show'], code: 2, stderr: /profile show needs N/ },
    { args: ['profile', 'show', '11'], code: 2, stderr: /from 1 to 10/ },
    { args: ['profile', 'show', '1', '2'], code: 2, stderr: /takes no operand "2"/ },
    { args: ['info', '--apply'], code: 2, stderr: /info has no option --apply/ },
    { args: ['restore', 'x.json', '--slots'], code: 2, stderr: /--slots needs a value/ },
    { args: ['live', '--count', '0'], code: 2, stderr: /--count/ },
    { args: ['profile', 'import', 'missing.vkt', '2'], code: 1, stderr: /Could not read missing\.vkt/ },
  ];
  for (const { args, code, stderr } of cases) {
    const result = p.run(args);
    assert.equal(result.code, code, `${args.join(' ')}: ${result.stderr}`);
    assert.match(result.stderr, stderr, args.join(' '));
  }
  // Without the simulated pedal the real USB layer finds none on this machine.
  const none = p.json(['profile', 'list'], { simulatedPedal: false });
  assert.equal(none.code, 3);
  assert.match(none.value.error, /No VKT pedal is connected/);
  assert.equal(p.run(['devices'], { simulatedPedal: false }).code, 3);
});

test('firmware that needs a newer configurator: info answers, profiles are left alone', (t) => {
  const p = pedal();
  t.after(p.done);
  const newer = { version: ['--simulated-pedal', '--simulated-min-app=9.0'] };
  assert.equal(p.json(['info'], newer).code, 0);
  for (const args of [['profile', 'list'], ['profile', 'activate', '2'], ['backup', p.file('b.json')], ['live', '--once']]) {
    const result = p.json(args, newer);
    assert.equal(result.code, 1, args.join(' '));
    assert.equal(result.value.error,
      "This app and firmware 1.2.0 don't work together: update the app (the firmware needs configurator 9.0 or newer).");
  }
});

test('every subcommand has its own help', (t) => {
  const p = pedal();
  t.after(p.done);
  for (const words of [['devices'], ['live'], ['profile', 'import'], ['backup'], ['restore'], ['profile']]) {
    const result = p.run([...words, '--help']);
    assert.equal(result.code, 0);
    assert.match(result.stdout, new RegExp(`Usage: \\S+ ${words.join(' ')}`));
  }
  assert.match(p.run(['restore', '--help']).stdout, /--slots LIST/);
  // The program's own help points to the commands.
  const overall = spawnSync(binary, ['--help'], { encoding: 'utf8' });
  assert.match(overall.stdout, /COMMAND \[ARGUMENTS\] \[--json\]/);
  assert.match(overall.stdout, /backup, restore, firmware list\|update/);
});

test('export writes the interface profile file; import stores its curves, reads them back and can activate', (t) => {
  const p = pedal();
  t.after(p.done);
  assert.equal(p.run(['profile', 'export', '2', p.file('p2.vkt')]).code, 0);
  const exported = JSON.parse(readFileSync(p.file('p2.vkt'), 'utf8'));
  assert.equal(exported.type, 'vkt_profile');
  assert.deepEqual(Object.keys(exported.software), ['clutch', 'brake', 'throttle']);
  assert.equal(exported.software.brake.curve.length, 17);
  assert.equal(exported.software.brake.calibration, undefined);
  assert.equal(exported.metadata.pedalUid, undefined);
  assert.equal(p.run(['profile', 'export', '2', p.file('cal.vkt'), '--with-calibration']).code, 0);
  const withCalibration = JSON.parse(readFileSync(p.file('cal.vkt'), 'utf8'));
  assert.ok(Number.isInteger(withCalibration.software.clutch.calibration.scale));
  assert.match(withCalibration.metadata.pedalUid, /^[0-9A-F]{24}$/);
  assert.equal(withCalibration.metadata.firmware, '1.2.0');

  // An older form the interface also reads: a vkt_full file with its curves as an array.
  writeFileSync(p.file('full.vkt'), JSON.stringify({ type: 'vkt_full', curves: [CURVE_UP, null, CURVE_DOWN] }));
  const imported = p.json(['profile', 'import', p.file('full.vkt'), '5', '--apply']);
  assert.equal(imported.code, 0, imported.stdout);
  assert.deepEqual(imported.value.curves, ['clutch', 'throttle']);
  const shown = p.json(['profile', 'show', '5']).value;
  assert.equal(shown.active, true);
  assert.deepEqual(shown.curves.clutch, CURVE_UP);
  assert.deepEqual(shown.curves.throttle, CURVE_DOWN);
  assert.deepEqual(shown.curves.brake, exported.software.brake.curve);
  assert.equal(p.json(['info']).value.activeProfile.slot, 5);

  // Calibrations come only when asked, with the note on the pedal they were measured on.
  writeFileSync(p.file('calibrated.vkt'), profileFile({ clutch: { calibration: { offset: 1000, scale: 5000 } }, brake: {}, throttle: {} }));
  const calibrated = p.json(['profile', 'import', p.file('calibrated.vkt'), '6', '--with-calibration']);
  assert.equal(calibrated.code, 0, calibrated.stdout);
  assert.match(calibrated.value.note, /doesn't say which pedal/);
  assert.deepEqual(p.json(['profile', 'show', '6']).value.calibration.clutch, { offset: 1000, scale: 5000 });
  assert.equal(p.json(['profile', 'import', p.file('calibrated.vkt'), '6']).code, 1, 'a file without curves and no --with-calibration');
});

test('a pedal that does not keep a change fails the command with what it did not keep', (t) => {
  const p = pedal();
  t.after(p.done);
  const activate = p.json(['profile', 'activate', '3', '--simulated-fault=ignore-active-preset']);
  assert.equal(activate.code, 1);
  assert.equal(activate.value.error, "The pedal didn't keep the active curve (it is on the linear curve) for profile 3.");
});

test('a refused import leaves the pedal untouched', (t) => {
  const p = pedal();
  t.after(p.done);
  const before = stored(p);
  const memory = readFileSync(p.memory);
  const refusals = [
    ['not-json.vkt', '{"type": "vkt_profile"', "Failed to read file. It might be corrupted."],
    ['wrong-type.vkt', JSON.stringify({ type: 'something' }), 'Invalid profile format.'],
    ['newer.vkt', profileFile({}, { metadata: { fileVersion: 2 } }), 'Invalid profile format.'],
    ['short-curve.vkt', profileFile({ clutch: { curve: CURVE_UP }, brake: { curve: CURVE_UP.slice(1) }, throttle: {} }),
      "This profile can't be imported. Brake: the curve must have 17 points."],
    ['big-point.vkt', profileFile({ clutch: {}, brake: {}, throttle: { curve: [...CURVE_UP.slice(0, 16), 65536] } }),
      "This profile can't be imported. Throttle: the curve's points must be whole numbers from 0 to 65,535."],
    ['zero-scale.vkt', profileFile({ clutch: { curve: CURVE_UP, calibration: { offset: 5, scale: 0 } }, brake: {}, throttle: {} }),
      "This profile can't be imported. Clutch: the end point (100 %) must be above the start point (0 %)."],
  ];
  for (const [name, text, message] of refusals) {
    writeFileSync(p.file(name), text);
    const result = p.json(['profile', 'import', p.file(name), '3', '--apply', '--with-calibration']);
    assert.equal(result.code, 1, name);
    assert.deepEqual(result.value, { error: message }, name);
  }
  writeFileSync(p.file('huge.vkt'), ' '.repeat(1048577));
  assert.deepEqual(p.json(['profile', 'import', p.file('huge.vkt'), '3']).value, {
    error: 'This file is too large to be a profile (more than 1 MB).',
  });
  assert.deepEqual(readFileSync(p.memory), memory, 'nothing was sent to the pedal');
  assert.deepEqual(stored(p, 'after.json'), before);
});

test('backup, change, restore: the pedal reads back as it was', (t) => {
  const p = pedal();
  t.after(p.done);
  writeFileSync(p.file('first.vkt'), profileFile({ clutch: { curve: CURVE_UP }, brake: {}, throttle: { curve: CURVE_DOWN } }));
  assert.equal(p.run(['profile', 'import', p.file('first.vkt'), '2', '--apply']).code, 0);
  const backup = p.json(['backup', p.file('backup.json')]);
  assert.equal(backup.code, 0);
  assert.deepEqual(backup.value.parts, ['profiles', 'names', 'activeProfile', 'brakeZero', 'brakeLinearization', 'inputResponse']);
  const before = stored(p);
  assert.equal(before.profiles.length, 10);
  assert.equal(before.activeProfile, 2);

  writeFileSync(p.file('change.vkt'), profileFile({
    clutch: { curve: CURVE_DOWN, calibration: { offset: 77, scale: 999 } }, brake: { curve: CURVE_DOWN }, throttle: { curve: CURVE_UP },
  }));
  for (const slot of ['1', '2', '7']) assert.equal(p.run(['profile', 'import', p.file('change.vkt'), slot, '--with-calibration']).code, 0);
  assert.equal(p.run(['profile', 'activate', '7']).code, 0);
  assert.notDeepEqual(stored(p, 'changed.json'), before);

  const restored = p.json(['restore', p.file('backup.json')]);
  assert.equal(restored.code, 0, restored.stdout);
  assert.deepEqual(restored.value.profiles, [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
  assert.deepEqual(restored.value.settings, ['brakeZero', 'brakeLinearization', 'inputResponse', 'activeProfile']);
  assert.deepEqual(stored(p, 'after.json'), before);

  // Some slots only: the others and the active profile stay as they are.
  for (const slot of ['1', '7']) assert.equal(p.run(['profile', 'import', p.file('change.vkt'), slot]).code, 0);
  assert.equal(p.run(['profile', 'activate', '4']).code, 0);
  const partial = p.json(['restore', p.file('backup.json'), '--slots', '7']);
  assert.deepEqual(partial.value, { file: p.file('backup.json'), profiles: [7], settings: [] });
  const now = stored(p, 'partial.json');
  assert.deepEqual(now.profiles[6], before.profiles[6]);
  assert.deepEqual(now.profiles[0].software.clutch.curve, CURVE_DOWN);
  assert.equal(now.activeProfile, 4);
});

test('a refused restore leaves the pedal untouched', (t) => {
  const p = pedal();
  t.after(p.done);
  assert.equal(p.run(['backup', p.file('backup.json')]).code, 0);
  writeFileSync(p.file('change.vkt'), profileFile({ clutch: { curve: CURVE_DOWN }, brake: {}, throttle: {} }));
  assert.equal(p.run(['profile', 'import', p.file('change.vkt'), '9', '--apply']).code, 0);
  const before = stored(p);
  const memory = readFileSync(p.memory);
  const good = JSON.parse(readFileSync(p.file('backup.json'), 'utf8'));
  const variant = (change) => {
    const copy = structuredClone(good);
    change(copy);
    return copy;
  };
  const refusals = [
    ['another pedal', variant((b) => (b.metadata.pedalUid = '00112233445566778899AABB')), /made from pedal 00112233445566778899AABB.*--any-pedal/],
    ['a bad curve in the last profile', variant((b) => b.profiles[9].software.brake.curve.pop()), /^Profile 10, Brake: the curve must have 17 points\.$/],
    ['a name too long', variant((b) => (b.profiles[4].name = 'A name far too long')), /Profile 5's name/],
    ['a profile twice', variant((b) => (b.profiles[1].slot = 1)), /holds profile 1 twice/],
    ['a brake zero over 24 bits', variant((b) => (b.brakeZero = 16777216)), /brake zero/],
    ['a table the pedal refuses', variant((b) => Object.assign(b.brakeLinearization, { enabled: true, footCenti: [5] })), /brake linearization/],
    ['an input response the pedal refuses', variant((b) => Object.assign(b.inputResponse, { preset: 255, filterOrder: 4, filterFs: 2, average: [0, 1, 1] })), /input response/],
    ['not a backup', { type: 'vkt_profile' }, /not a backup/],
  ];
  for (const [what, backup, message] of refusals) {
    writeFileSync(p.file('refused.json'), JSON.stringify(backup));
    const result = p.json(['restore', p.file('refused.json')]);
    assert.equal(result.code, 1, what);
    assert.match(result.value.error, message, what);
  }
  writeFileSync(p.file('refused.json'), JSON.stringify(good));
  assert.equal(p.run(['restore', p.file('refused.json'), '--slots', '4,11']).code, 2);
  assert.deepEqual(readFileSync(p.memory), memory, 'nothing was sent to the pedal');
  assert.deepEqual(stored(p, 'after.json'), before);
  // The pedal's own backup from another pedal goes with --any-pedal.
  writeFileSync(p.file('other.json'), JSON.stringify(refusals[0][1]));
  assert.equal(p.run(['restore', p.file('other.json'), '--any-pedal']).code, 0);
});

test('firmware without the pedal-wide settings takes the profiles of a newer backup only with --slots', (t) => {
  const p = pedal();
  t.after(p.done);
  assert.equal(p.run(['backup', p.file('new.json')]).code, 0);
  const old = p.json(['restore', p.file('new.json')], { version: '--simulated-pedal=1.0.0' });
  assert.equal(old.code, 1);
  assert.match(old.value.error, /firmware \(1\.0\.0\) stores no brake zero/);
  const profiles = p.json(['restore', p.file('new.json'), '--slots', '1-10'], { version: '--simulated-pedal=1.0.0' });
  assert.equal(profiles.code, 0, profiles.stdout);
  const oldBackup = p.json(['backup', p.file('old.json')], { version: '--simulated-pedal=1.0.0' });
  assert.deepEqual(oldBackup.value.parts, ['profiles', 'names', 'activeProfile']);
  assert.equal(oldBackup.value.firmware, '1.0.0');
});

test('bash completes the subcommands, their options and profile numbers', () => {
  const source = path.resolve(new URL('../../packaging/completion/vkt-configurator.bash', import.meta.url).pathname);
  const cases = [
    [['pro'], ['profile']],
    [['profile', ''], ['list', 'show', 'activate', 'export', 'import']],
    [['--simulated-pedal', 'profile', 'activate', '1'], ['1', '10']],
    [['profile', 'import', 'x.vkt', '--a'], ['--apply']],
    [['restore', 'b.json', '--slots', '1-'], ['1-10']],
    [['firmware', ''], ['list', 'update']],
    [['live', '--c'], ['--count']],
  ];
  for (const [words, expected] of cases) {
    const line = ['vkt-configurator', ...words].map((word) => `'${word}'`).join(' ');
    const result = spawnSync('bash', ['-c', `source '${source}'; COMP_WORDS=(${line}); COMP_CWORD=${words.length}; _vkt_configurator; printf '%s\\n' "\${COMPREPLY[@]}"`], { encoding: 'utf8' });
    assert.equal(result.status, 0, result.stderr);
    assert.deepEqual(result.stdout.split('\n').filter(Boolean), expected, words.join(' '));
  }
});
