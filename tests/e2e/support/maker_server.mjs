// The local maker server (tools/maker-server) as end-to-end tests run it: a child process on a free port,
// with a data folder of the test's own or the demo data set, and the environment that points the program
// at it (VKT_SERVER_URL, and VKT_SERVER_CA for its self-signed certificate).
import { spawn } from 'node:child_process';
import path from 'node:path';

import { repo } from './headless.mjs';

export const makerServerProgram = path.join(repo, 'tools/maker-server');

// Resolves with { baseUrl, certificate, env, log(), stop() } once the server prints that it listens.
export function startMakerServer({ demo = false, tls = false, data, extraArgs = [] } = {}) {
  const args = ['--port', '0', ...(demo ? ['--demo'] : []), ...(tls ? ['--tls'] : []),
    ...(data ? ['--data', data] : []), ...extraArgs];
  return new Promise((resolve, reject) => {
    const child = spawn(makerServerProgram, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`maker-server did not get ready:\n${stdout}${stderr}`));
    }, 60000);
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.on('error', reject);
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`maker-server ended (${code}) before it was ready:\n${stdout}${stderr}`));
    });
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      const ready = stdout.match(/^maker-server listening on (\S+)$/m);
      if (!ready) return;
      clearTimeout(timer);
      child.removeAllListeners('exit');
      const certificate = stdout.match(/^maker-server certificate: (\S+)$/m)?.[1];
      const ended = new Promise((done) => child.on('exit', done));
      resolve({
        baseUrl: ready[1],
        certificate,
        env: { VKT_SERVER_URL: ready[1], ...(certificate ? { VKT_SERVER_CA: certificate } : {}) },
        log: () => stderr,
        stop: async () => {
          child.kill('SIGTERM');
          await ended;
        },
      });
    });
  });
}
