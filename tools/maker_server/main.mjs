// The local maker server for development, tests and demos: serves a data folder on 127.0.0.1 the way the
// maker's server does, so that the configurator can run against it with VKT_SERVER_URL set to the printed
// base address.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';

import { seedDemoData } from './demo.mjs';
import { startMakerServer } from './server.mjs';

const USAGE = `Usage: maker-server [--port N] [--data DIR | --demo] [--tls]

Serves the files of DIR on 127.0.0.1 under /configurator/v1, as the maker's server does:

  DIR/firmware/catalogue.json   the signed firmware list    GET /firmware/catalogue.json
  DIR/rollout.json              the rollout file            GET /rollout.json
  DIR/firmware/<name>           firmware images             GET /firmware/<name>
  DIR/notices.json              the notices document        GET /notices  (no file: an empty list)
  DIR/app/latest.json           app update, stable channel  GET /app/latest.json
  DIR/app/staged/latest.json    app update, staged channel  GET /app/staged/latest.json
  DIR/app/beta/latest.json      app update, beta channel    GET /app/beta/latest.json
  DIR/app/packages/<name>       signed app update packages  GET /app/packages/<name>
  DIR/<path>                    any other file              GET /<path>

and answers the usage statistics (POST /stats/install, POST /stats/events, DELETE
/stats/install/<id>) with 204, logging what they carry to standard error.
The pedals' mechanism model answers GET /meta, POST /<brake|clutch|throttle>/solve and POST
/brake/correction (no files needed; documents described in maker_server/mechanism/index.mjs).
Every path answers CORS for the program's window (vkt://app) and pages on 127.0.0.1 or localhost.
Shared codes (POST /shares, GET and DELETE /shares/<code>) and support uploads (POST
/support/uploads, DELETE /support/uploads/<code>) are kept in memory while the server runs.
DIR/throttle.json, read on every request, makes the services it names answer 429, for example
{"shares": {"retryAfter": 300}, "support": {}} (no Retry-After for support).

  --port N    port to listen on (default 8787; 0 takes a free port)
  --data DIR  the data folder (default: ./maker-data)
  --demo      serve a demo data set made at start in a fresh folder (removed at exit): firmware
              images signed with the development keys, the signed list offering them, a rollout
              file, and every other service's demo documents; use with --tls, since the list
              names its images by https address
  --tls       serve HTTPS with a self-signed certificate made at start; its path is printed
  --test-readback
              for tests: GET /stats/received answers the usage statistics received so far, and
              GET /support/uploads/<code> the support upload as it arrived
  --help      print this text

Prints "maker-server listening on <base address>" when ready; logs each request to standard error.
Run the configurator against it with VKT_SERVER_URL=<base address>.
`;

function fail(message) {
  process.stderr.write(`maker-server: ${message}\n\n${USAGE}`);
  process.exit(2);
}

let options;
try {
  ({ values: options } = parseArgs({
    options: {
      port: { type: 'string', default: '8787' },
      data: { type: 'string', default: 'maker-data' },
      tls: { type: 'boolean', default: false },
      'test-readback': { type: 'boolean', default: false },
      demo: { type: 'boolean', default: false },
      help: { type: 'boolean', default: false },
    },
  }));
} catch (error) {
  fail(error.message);
}
if (options.help) {
  process.stdout.write(USAGE);
  process.exit(0);
}
if (!/^\d{1,5}$/.test(options.port) || Number(options.port) > 65535) fail(`not a port: ${options.port}`);

if (options.demo && process.argv.slice(2).some((argument) => argument === '--data' || argument.startsWith('--data=')))
  fail('--demo makes its own data folder; leave out --data');

const dataDir = options.demo ? mkdtempSync(path.join(tmpdir(), 'maker-demo-')) : path.resolve(options.data);
const removeDemoData = () => {
  if (options.demo) rmSync(dataDir, { recursive: true, force: true });
};
let server;
try {
  server = await startMakerServer({
    dataDir, port: Number(options.port), tls: options.tls, testReadback: options['test-readback'],
  });
  if (options.demo) await seedDemoData(dataDir, server.baseUrl);
} catch (error) {
  process.stderr.write(`maker-server: could not start: ${error.message}\n`);
  await server?.close();
  removeDemoData();
  process.exit(1);
}
process.stderr.write(`maker-server: serving ${dataDir}\n`);
if (server.certificatePath) process.stdout.write(`maker-server certificate: ${server.certificatePath}\n`);
process.stdout.write(`maker-server listening on ${server.baseUrl}\n`);

for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, async () => {
    await server.close();
    removeDemoData();
    process.exit(0);
  });
}
