// The maker server as a module: an HTTP or HTTPS server on 127.0.0.1 that answers under /configurator/v1
// through the router and its services, answers CORS for the configurator's interface on every path
// (cors.mjs), and logs every request to standard error.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { allowOrigin, answerPreflight } from './cors.mjs';
import { sendError } from './respond.mjs';
import { Router } from './router.mjs';
import { services } from './services/index.mjs';

export const BASE_PATH = '/configurator/v1';
const HOST = '127.0.0.1';

// A self-signed certificate for 127.0.0.1 and localhost, made with the openssl program in a fresh folder.
export function makeCertificate() {
  const folder = mkdtempSync(path.join(tmpdir(), 'maker-server-'));
  const certificatePath = path.join(folder, 'certificate.pem');
  const keyPath = path.join(folder, 'key.pem');
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes',
    '-keyout', keyPath, '-out', certificatePath, '-days', '7', '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1,DNS:localhost',
  ], { stdio: ['ignore', 'ignore', 'pipe'] });
  return { folder, certificatePath, keyPath };
}

function logRequest(log, request, response, began) {
  response.on('finish', () => {
    log(`${new Date().toISOString()} ${request.method} ${request.url} ${response.statusCode} ${Date.now() - began}ms`);
  });
}

// Starts the server; `port` 0 takes a free one. Answers { baseUrl, certificatePath, close }.
// `testReadback` turns on the paths that let tests read back what the server received.
export async function startMakerServer({
  dataDir, port = 0, tls = false, testReadback = false, log = (line) => console.error(line),
}) {
  const router = new Router(BASE_PATH);
  for (const service of services) service.register(router, { dataDir, log, testReadback });

  const handle = async (request, response) => {
    logRequest(log, request, response, Date.now());
    const { pathname } = new URL(request.url, 'http://localhost');
    if (request.method === 'OPTIONS') {
      answerPreflight(request, response, router.methodsFor(pathname));
      return;
    }
    allowOrigin(request, response);
    const route = router.match(request.method, pathname);
    if (!route) {
      sendError(response, 404, `Not found: ${pathname}`);
      return;
    }
    try {
      await route.handler(request, response, route.params);
    } catch (error) {
      log(`${request.method} ${request.url} failed: ${error.stack ?? error}`);
      if (!response.headersSent) sendError(response, 500, 'The maker server failed on this request');
      else response.destroy();
    }
  };

  let certificate = null;
  let server;
  if (tls) {
    certificate = makeCertificate();
    server = https.createServer(
      { cert: readFileSync(certificate.certificatePath), key: readFileSync(certificate.keyPath) }, handle);
  } else {
    server = http.createServer(handle);
  }
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, HOST, resolve);
  });
  const scheme = tls ? 'https' : 'http';
  return {
    baseUrl: `${scheme}://${HOST}:${server.address().port}${BASE_PATH}`,
    certificatePath: certificate?.certificatePath ?? null,
    close: () => new Promise((resolve) => {
      server.close(() => {
        if (certificate) rmSync(certificate.folder, { recursive: true, force: true });
        resolve();
      });
      server.closeAllConnections();
    }),
  };
}
