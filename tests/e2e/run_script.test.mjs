// scripts/run as a user runs it, without its install and build steps (--no-build): the window on a virtual
// screen with the demo maker server, stopped by Ctrl+C or TERM, and the headless program ending by itself.
// Whatever ends it, no process it started may stay behind and its temporary files must be gone.
//
//   VKT_BINARY=build/vkt-configurator node --test tests/e2e/run_script.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { binary, repo } from './support/headless.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function eventually(what, probe, timeoutMs = 60_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = probe();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`${what} did not happen in ${timeoutMs} ms`);
    await sleep(100);
  }
}

// Every process that carries this environment entry: whatever the script started, and what those started.
function processesWith(entry) {
  const found = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      if (stat.slice(stat.lastIndexOf(')') + 2)[0] === 'Z') continue;
      if (!fs.readFileSync(`/proc/${name}/environ`, 'utf8').split('\0').includes(entry)) continue;
      found.push({ pid: Number(name), command: fs.readFileSync(`/proc/${name}/cmdline`, 'utf8').replaceAll('\0', ' ').trim() });
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

const executable = (pid) => {
  try {
    return fs.readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return '';
  }
};

// Starts scripts/run in a process group of its own, as a terminal starts a command, with its own temporary
// folder, per-user folders and a marker that every process it starts inherits.
function startRun(args, { stdin = 'ignore' } = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'vkt-run-test-'));
  const tmp = path.join(home, 'tmp');
  fs.mkdirSync(tmp);
  const marker = `VKT_RUN_TEST=${randomUUID()}`;
  const env = {
    ...process.env,
    TMPDIR: tmp,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_STATE_HOME: path.join(home, 'state'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_RUNTIME_DIR: home,
    VKT_BINARY: binary,
    [marker.split('=')[0]]: marker.split('=')[1],
  };
  for (const name of ['DISPLAY', 'WAYLAND_DISPLAY', 'VKT_SERVER_URL', 'VKT_SERVER_CA']) delete env[name];
  const child = spawn(path.join(repo, 'scripts/run'), ['--no-build', ...args], {
    env,
    detached: true,
    stdio: [stdin, 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (chunk) => (stdout += chunk));
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const ended = new Promise((resolve) => child.on('close', (code, signal) => resolve({ code, signal })));
  return {
    child,
    home,
    tmp,
    marker,
    ended,
    output: () => `--- stdout ---\n${stdout}\n--- stderr ---\n${stderr}`,
    stderr: () => stderr,
    // Leaves nothing behind even when a check failed.
    cleanUp() {
      for (const { pid } of processesWith(marker)) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {
          // gone meanwhile
        }
      }
      fs.rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    },
  };
}

async function checkNothingLeft(run, expectedCode) {
  const { code } = await run.ended;
  assert.equal(code, expectedCode, run.output());
  assert.doesNotMatch(run.stderr(), /unbound variable/, run.output());
  // WebKit's helper processes notice their program's end on their own, within a moment.
  await eventually('every process the script started ending', () => processesWith(run.marker).length === 0, 15_000)
    .catch(() => assert.deepEqual(processesWith(run.marker), [], run.output()));
  assert.deepEqual(fs.readdirSync(run.tmp), [], `temporary files left behind\n${run.output()}`);
}

const signals = [
  // Ctrl+C in a terminal: SIGINT to the whole foreground process group.
  { name: 'Ctrl+C', send: (run) => process.kill(-run.child.pid, 'SIGINT'), code: 130 },
  { name: 'TERM to the script', send: (run) => process.kill(run.child.pid, 'SIGTERM'), code: 143 },
];
for (const { name, send, code } of signals) {
  test(`stops the window, its virtual screen and the demo server on ${name}`, { timeout: 120_000 }, async () => {
    const run = startRun([]);
    try {
      const started = () => {
        const running = processesWith(run.marker);
        const program = running.find(({ pid }) => executable(pid) === fs.realpathSync(binary));
        const server = running.find(({ command }) => command.includes('maker_server/main.mjs'));
        const screen = running.find(({ command }) => command.startsWith('Xvfb'));
        return program && server && screen ? running : null;
      };
      await eventually('the program, its X server and the demo server running', started).catch((error) => {
        error.message += `\n${run.output()}`;
        throw error;
      });
      // Settled in: the window has the interface loading and the server its demo data.
      await sleep(1500);
      send(run);
      await checkNothingLeft(run, code);
    } finally {
      run.cleanUp();
    }
  });
}

test('stops the demo server and removes its files when the program ends by itself', { timeout: 60_000 }, async () => {
  const run = startRun(['--headless', '--simulated-pedal'], { stdin: 'pipe' });
  try {
    run.child.stdin.end('{"id": 1, "cmd": "server_info"}\n');
    await checkNothingLeft(run, 0);
    assert.match(run.output(), /"id":1,"ok":\{"url":"https:\/\/127\.0\.0\.1:\d+\/configurator\/v1"/);
  } finally {
    run.cleanUp();
  }
});
