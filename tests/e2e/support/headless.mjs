// The real program in the headless face, for end-to-end tests: a session sends requests as JSON lines and
// collects answers by id, channel messages by channel number and events by name.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const binary = process.env.VKT_BINARY ?? path.join(repo, 'build/vkt-configurator');

// Fresh per-user folders (data, cache, state) under one temporary home.
export function userFolders() {
  const home = mkdtempSync(path.join(tmpdir(), 'vkt-headless-'));
  return {
    home,
    env: {
      XDG_DATA_HOME: path.join(home, 'data'),
      XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_STATE_HOME: path.join(home, 'state'),
    },
  };
}

// A channel argument: `channel(n)` in the arguments, then `session.messages(n)` lists what arrived on it.
export const channel = (number) => ({ __channel__: number });

// Starts the program with `args` after --headless; `env` is added to the environment; `folders` lets a test
// keep the same per-user folders across runs (they are then not removed on close).
export function startSession({ args = ['--simulated-pedal'], env = {}, folders, program = binary } = {}) {
  const own = folders ?? userFolders();
  const child = spawn(program, ['--headless', ...args], {
    env: { ...process.env, ...own.env, ...env },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  const waiting = new Map();
  const channelMessages = new Map();
  const events = [];
  let stderr = '';
  let buffered = '';
  let nextId = 1;
  child.stderr.on('data', (chunk) => (stderr += chunk));
  child.stdout.on('data', (chunk) => {
    buffered += chunk;
    let newline;
    while ((newline = buffered.indexOf('\n')) >= 0) {
      const line = JSON.parse(buffered.slice(0, newline));
      buffered = buffered.slice(newline + 1);
      if (line.channel !== undefined) {
        if (!channelMessages.has(line.channel)) channelMessages.set(line.channel, []);
        channelMessages.get(line.channel).push(line.message);
      } else if (line.event !== undefined) {
        events.push(line);
      } else {
        waiting.get(line.id)?.(line);
        waiting.delete(line.id);
      }
    }
  });
  const ended = new Promise((resolve) => child.on('close', (code) => resolve(code)));
  return {
    child,
    // Answers the whole answer line: { id, ok } or { id, error }.
    call(cmd, args) {
      const id = nextId++;
      return new Promise((resolve) => {
        waiting.set(id, resolve);
        child.stdin.write(JSON.stringify({ id, cmd, args }) + '\n');
      });
    },
    messages: (number) => channelMessages.get(number) ?? [],
    events: (name) => events.filter((line) => name === undefined || line.event === name).map((line) => line.payload),
    log: () => stderr,
    async close() {
      child.stdin.end();
      const timer = setTimeout(() => child.kill('SIGKILL'), 15000);
      const code = await ended;
      clearTimeout(timer);
      if (!folders) rmSync(own.home, { recursive: true, force: true });
      return code;
    },
  };
}

// Waits until `check()` is truthy (polling), or fails with `what` after `timeoutMs`.
export async function eventually(check, what, timeoutMs = 10000) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The log comes on stderr and answers on stdout, two pipes read independently: a line the program wrote
// before it answered may still be on its way when the answer arrives. Waits for a line matching `pattern`
// in `log()`, and fails with the whole log if none comes.
export async function logShows(log, pattern, timeoutMs = 5000) {
  await eventually(() => pattern.test(log()), `a log line matching ${pattern}`, timeoutMs).catch(() => {});
  assert.match(log(), pattern);
}
