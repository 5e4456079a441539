// The local maker server for development, tests and demos: serves a data folder on 127.0.0.1 the way the
// maker's server does, so that the configurator can run against it with VKT_SERVER_URL set to the printed
// base address.
import { parseArgs } from 'node:util';
import path from 'node:path';

import { startMakerServer } from './server.mjs';

const USAGE = `Usage: maker-server [--port N] [--data DIR] [--tls]

Serves the files of DIR on 127.0.0.1 under /configurator/v1, as the maker's server does:

  DIR/firmware/catalogue.json   the signed firmware list    GET /firmware/catalogue.json
  DIR/rollout.json              the rollout file            GET /rollout.json
  DIR/firmware/<name>           firmware images             GET /firmware/<name>
  DIR/<path>                    any other file              GET /<path>

  --port N    port to listen on (default 8787; 0 takes a free port)
  --data DIR  the data folder (default: ./maker-data)
  --tls       serve HTTPS with a self-signed certificate made at start; its path is printed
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

const dataDir = path.resolve(options.data);
let server;
try {
  server = await startMakerServer({ dataDir, port: Number(options.port), tls: options.tls });
} catch (error) {
  process.stderr.write(`maker-server: could not start: ${error.message}\n`);
  process.exit(1);
}
process.stderr.write(`maker-server: serving ${dataDir}\n`);
if (server.certificatePath) process.stdout.write(`maker-server certificate: ${server.certificatePath}\n`);
process.stdout.write(`maker-server listening on ${server.baseUrl}\n`);

for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, async () => {
    await server.close();
    process.exit(0);
  });
}
