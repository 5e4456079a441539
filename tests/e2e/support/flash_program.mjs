// A copy of the program in a folder of the test's own, beside a stand-in for the simulated pedal's flashing
// program (binaries/vkt-dfu-util-simulated) that replays a real dfu-util 0.11 transcript
// (tests/fixtures/dfu-util) and keeps its arguments.
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { binary, repo } from './headless.mjs';

const transcripts = path.join(repo, 'tests/fixtures/dfu-util');

// Resolves to { folder, program, arguments(), remove() }.
export function programReplaying(name) {
  const folder = mkdtempSync(path.join(tmpdir(), 'vkt-flash-'));
  const program = path.join(folder, 'vkt-configurator');
  copyFileSync(binary, program);
  chmodSync(program, 0o755);
  mkdirSync(path.join(folder, 'binaries'));
  const replay = path.join(transcripts, name);
  const flasher = path.join(folder, 'binaries', 'vkt-dfu-util-simulated');
  writeFileSync(flasher, [
    '#!/bin/sh',
    `printf '%s\\n' "$@" > '${folder}/arguments'`,
    `cat '${replay}.stdout'`,
    `cat '${replay}.stderr' >&2`,
    `exit $(cat '${replay}.exit')`,
    '',
  ].join('\n'));
  chmodSync(flasher, 0o755);
  return {
    folder,
    program,
    arguments: () => readFileSync(path.join(folder, 'arguments'), 'utf8').split('\n').slice(0, -1),
    remove: () => rmSync(folder, { recursive: true, force: true }),
  };
}
