// The local maker server (tools/maker-server) as end-to-end tests run it: a child process on a free port,
// with a data folder of the test's own or the demo data set, and the environment that points the program
// at it (VKT_SERVER_URL, and VKT_SERVER_CA for its self-signed certificate).
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { request } from 'node:https';
import path from 'node:path';

import { repo } from './headless.mjs';

export const makerServerProgram = path.join(repo, 'tools/maker-server');

// A request to the server as a test makes it (for the read-back paths): { status, body } with the body as
// text. Over https the server's own certificate is trusted.
function requestFrom(baseUrl, certificate) {
  return (route, { method = 'GET' } = {}) => {
    const url = `${baseUrl}${route}`;
    if (!certificate) return fetch(url, { method }).then(async (response) => ({ status: response.status, body: await response.text() }));
    return new Promise((resolve, reject) => {
      const sent = request(url, { method, ca: readFileSync(certificate) }, (response) => {
        let body = '';
        response.setEncoding('utf8');
        response.on('data', (chunk) => (body += chunk));
        response.on('end', () => resolve({ status: response.statusCode, body }));
      });
      sent.on('error', reject);
      sent.end();
    });
  };
}

// Resolves with { baseUrl, certificate, env, dataDir(), request(), log(), stop() } once the server prints
// that it listens. `dataDir()` is the folder it serves (the demo's own fresh one with `demo`).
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
        dataDir: () => data ?? stderr.match(/^maker-server: serving (.+)$/m)?.[1],
        request: requestFrom(ready[1], certificate),
        stop: async () => {
          child.kill('SIGTERM');
          await ended;
        },
      });
    });
  });
}
