// The headless face as scripts and support use it: the real program, JSON lines in and out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { readFileSync, rmSync } from 'node:fs';

import { binary, startSession as startProgram, userFolders } from './support/headless.mjs';

// Runs the program with these request lines on standard input and answers its output lines and log.
function runHeadless(lines, { args = ['--simulated-pedal'], env = {} } = {}) {
  const folders = userFolders();
  return new Promise((resolve, reject) => {
    const child = spawn(binary, ['--headless', ...args], { env: { ...process.env, ...folders.env, ...env } });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => (stdout += chunk));
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const timer = setTimeout(() => child.kill('SIGKILL'), 30000);
    child.on('error', reject);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      rmSync(folders.home, { recursive: true, force: true });
      const output = stdout.split('\n').filter((line) => line.length > 0).map((line) => JSON.parse(line));
      resolve({ code, signal, output, stderr });
    });
    child.stdin.end(lines.map((line) => (typeof line === 'string' ? line : JSON.stringify(line))).join('\n') + '\n');
  });
}

// Answers only: events (the application update's first check, two seconds after the start) may come between them.
const byId = (output) =>
  Object.fromEntries(output.filter((line) => 'id' in line && line.id !== null).map((line) => [line.id, line]));

test('answers the argument rules and the connection commands by id', async () => {
  const { code, output } = await runHeadless([
    { id: 1, cmd: 'scan_for_devices' },
    { id: 2, cmd: 'read_calibration', args: { slot: 300 } },
    { id: 3, cmd: 'read_calibration', args: { slot: 11 } },
    { id: 4, cmd: 'write_preset_name', args: { slotId: 1 } },
    { id: 5, cmd: 'read_live_values' },
    { id: 6, cmd: 'nope' },
  ]);
  assert.equal(code, 0);
  const answers = byId(output);
  assert.deepEqual(answers[1].ok, [
    { vid: 1155, pid: 42357, manufacturer: 'Vektorik', product: 'VKT Pedals (Simulated)', serial_number: 'SIM-0001' },
  ]);
  assert.match(answers[2].error, /^invalid args `slot` for command `read_calibration`: /);
  assert.equal(answers[3].error, 'Invalid slot 11 (expected 1-10)');
  assert.equal(answers[4].error, 'command write_preset_name missing required key name');
  assert.equal(answers[5].error, 'Device not connected. Call connect_device first.');
  assert.equal(answers[6].error, 'command nope not found');
});

// A conversation with one running program: each request waits for its answer, as a script does when a
// later request depends on an earlier one.
const startSession = (args = ['--simulated-pedal']) => startProgram({ args });

test('connects to the simulated pedal, stores a profile and reads it back', async () => {
  const session = startSession();
  assert.deepEqual(await session.call('connect_device', { vid: 1155, pid: 42357 }), { id: 1, ok: 'Connected successfully' });
  const live = await session.call('read_live_values');
  assert.deepEqual(Object.keys(live.ok), ['raw', 'gamepad']);
  assert.equal((await session.call('write_preset_name', { slotId: 3, name: '  Rain race  ' })).ok, 'Saved name to profile 3');
  assert.equal((await session.call('read_preset_name', { slotId: 3 })).ok, 'Rain race');
  const info = (await session.call('read_firmware_info')).ok;
  assert.deepEqual([info.major, info.minor, info.patch], [1, 2, 0]);
  assert.equal(await session.close(), 0);
});

test('models the oldest firmware when asked to', async () => {
  const session = startSession(['--simulated-pedal=1.0.0']);
  await session.call('connect_device', { vid: 1155, pid: 42357 });
  assert.equal((await session.call('read_firmware_info')).ok, null);
  assert.equal((await session.call('read_brake_zero')).error, "Brake zero not supported by this pedal's firmware");
  assert.equal(await session.close(), 0);
});

test('answers a malformed line with a null id and goes on', async () => {
  const { code, output } = await runHeadless(['{"id": 1', '{"cmd": "scan_for_devices"}', { id: 2, cmd: 'scan_for_devices' }]);
  assert.equal(code, 0);
  assert.equal(output.filter((line) => line.id === null).length, 2);
  assert.equal(byId(output)[2].ok.length, 1);
});

test('refuses a request nested too deeply, and channel ids the page cannot hold, and goes on', async () => {
  // 100,000 nested arrays: copying or writing them would recurse once per level.
  const deep = '['.repeat(100_000) + ']'.repeat(100_000);
  const { code, signal, output } = await runHeadless([
    `{"id": 1, "cmd": "scan_for_devices", "args": {"a": ${deep}}}`,
    '{"id": 2, "cmd": "download_firmware", "args": {"sha256": "ab", "onProgress": {"__channel__": 18446744073709551615}}}',
    { id: 3, cmd: 'scan_for_devices' },
  ]);
  assert.equal(signal, null);
  assert.equal(code, 0);
  assert.deepEqual(output.filter((line) => line.id === null), [
    { id: null, error: 'The line is not valid JSON: arrays and objects nested deeper than 256 levels' },
  ]);
  const answers = byId(output);
  assert.match(answers[2].error, /^invalid args `onProgress` for command `download_firmware`: /);
  assert.equal(answers[3].ok.length, 1);
});

// The program's peak resident memory so far, in bytes (Linux).
function peakResidentBytes(pid) {
  const match = /^VmHWM:\s+(\d+) kB$/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  return Number(match[1]) * 1024;
}

test('skips a line of 256 MiB with an error without holding it, and answers what follows', async () => {
  const session = startSession();
  const nullAnswers = [];
  let pending = '';
  session.child.stdout.on('data', (chunk) => {
    const lines = (pending + chunk).split('\n');
    pending = lines.pop();
    for (const line of lines) if (JSON.parse(line).id === null) nullAnswers.push(JSON.parse(line));
  });
  const block = Buffer.alloc(1 << 20, 'x');
  session.child.stdin.write('{"id": 100, "cmd": "scan_for_devices", "args": {"pad": "');
  for (let i = 0; i < 256; i += 1) {
    if (!session.child.stdin.write(block)) await new Promise((resolve) => session.child.stdin.once('drain', resolve));
  }
  session.child.stdin.write('"}}\n');
  assert.equal((await session.call('scan_for_devices')).ok.length, 1);
  assert.deepEqual(nullAnswers, [{ id: null, error: 'The line is longer than 1048576 bytes' }]);
  // Holding the line would take at least its 256 MiB.
  const peak = peakResidentBytes(session.child.pid);
  assert.ok(peak < 128 * 1024 * 1024, `peak resident memory ${peak} bytes`);
  assert.equal(await session.close(), 0);
});

test('answers 10,000 requests sent at once with malformed lines among them, then ends with 0', async () => {
  const lines = [];
  for (let id = 0; id < 10_000; id += 1) lines.push(id % 10 === 9 ? '{"id": "not a number"}' : { id, cmd: id % 2 ? 'scan_for_devices' : 'read_live_values' });
  // The input ends right behind the last request, while most of them still run.
  const { code, signal, output } = await runHeadless(lines);
  assert.equal(signal, null);
  assert.equal(code, 0);
  assert.equal(output.filter((line) => line.id === null).length, 1000);
  const answers = byId(output);
  assert.equal(Object.keys(answers).length, 9000);
  for (const [id, answer] of Object.entries(answers)) {
    if (id % 2) assert.equal(answer.ok.length, 1);
    else assert.equal(answer.error, 'Device not connected. Call connect_device first.');
  }
});

test('keeps standard output for the protocol and logs to standard error', async () => {
  const { output, stderr } = await runHeadless([{ id: 1, cmd: 'scan_for_devices' }], {
    env: { VKT_SERVER_URL: 'http://127.0.0.1:9/configurator/v1/' },
  });
  assert.equal(output.length, 1);
  assert.match(stderr, /\[vkt_configurator_lib::server\]\[INFO\] VKT server: .*http:\/\/127\.0\.0\.1:9\/configurator\/v1".*VKT_SERVER_URL/);
});

test('prints its version and help, and refuses an unknown option', () => {
  const version = spawnSync(binary, ['--version'], { encoding: 'utf8' });
  assert.equal(version.status, 0);
  assert.equal(version.stdout, 'VKT Pedals Configurator 1.2.3\n');
  const help = spawnSync(binary, ['--help'], { encoding: 'utf8' });
  assert.equal(help.status, 0);
  assert.match(help.stdout, /--simulated-pedal\[=VERSION\]/);
  const refused = spawnSync(binary, ['--frobnicate'], { encoding: 'utf8' });
  assert.equal(refused.status, 2);
  assert.match(refused.stderr, /unknown option "--frobnicate"/);
});

test('prints the command schema the interface is typed against', () => {
  const printed = spawnSync(binary, ['--print-command-schema'], { encoding: 'utf8' });
  assert.equal(printed.status, 0, printed.stderr);
  const schema = JSON.parse(printed.stdout);
  // The interface's copy (ui/src/bridge/command-schema.json) is what its command types are checked against;
  // after changing a command, write it anew with `vkt-configurator --print-command-schema`.
  const committed = JSON.parse(readFileSync(new URL('../../ui/src/bridge/command-schema.json', import.meta.url), 'utf8'));
  assert.deepEqual(schema, committed, 'ui/src/bridge/command-schema.json differs from what the program registers');
  // The aid of the simulated pedal is listed, and marked as existing only in that mode.
  assert.equal(schema.commands.simulated_pedal_set_inputs.onlyWith, '--simulated-pedal');
  assert.deepEqual(schema.commands.read_calibration, { params: { slot: { type: 'u8' } } });
});
