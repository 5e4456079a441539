// Signs a firmware-list payload document and prints the envelope the configurator reads: the key id, the
// payload bytes in base64, and the Ed25519 signature over the context label followed by those same bytes.
// The payload file's bytes are signed exactly as they are; they are only parsed to catch a broken document.
import { createPrivateKey, sign } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const USAGE = `Usage: sign-catalogue [options] PAYLOAD.json > catalogue.json

Prints the signed firmware-list envelope {"keyId", "payload", "signature"} for a payload document.

  --key PEM        Ed25519 private key (PEM) to sign with; default: the development
                   key tools/keys/catalogue-1.pem
  --key-id ID      key id written into the envelope (default: catalogue-1)
  --context TEXT   the 25-character context label, without its final line feed
                   (default: VKT-FIRMWARE-CATALOGUE-V1, the build's default)
  --help           print this text
`;

const DEFAULT_KEY = join(dirname(fileURLToPath(import.meta.url)), 'keys', 'catalogue-1.pem');
const DEFAULT_CONTEXT = 'VKT-FIRMWARE-CATALOGUE-V1';
// The signed message starts with the label and a line feed: 26 bytes in all.
const CONTEXT_BYTES = 26;

function fail(message) {
  process.stderr.write(`sign-catalogue: ${message}\n`);
  process.exit(2);
}

let parsed;
try {
  parsed = parseArgs({
    allowPositionals: true,
    options: {
      key: { type: 'string', default: DEFAULT_KEY },
      'key-id': { type: 'string', default: 'catalogue-1' },
      context: { type: 'string', default: DEFAULT_CONTEXT },
      help: { type: 'boolean', default: false },
    },
  });
} catch (error) {
  fail(`${error.message}\n\n${USAGE}`);
}
const { values, positionals } = parsed;
if (values.help) {
  process.stdout.write(USAGE);
  process.exit(0);
}
if (positionals.length !== 1) fail(`expected one payload file\n\n${USAGE}`);

const context = Buffer.from(`${values.context}\n`, 'ascii');
if (context.length !== CONTEXT_BYTES || !/^[\x20-\x7e]+$/.test(values.context)) {
  fail(`the context label must be ${CONTEXT_BYTES - 1} printable ASCII characters`);
}

let payload;
try {
  payload = readFileSync(positionals[0]);
} catch (error) {
  fail(`cannot read ${positionals[0]}: ${error.message}`);
}
try {
  JSON.parse(payload.toString('utf8'));
} catch (error) {
  fail(`${positionals[0]} is not JSON: ${error.message}`);
}

let key;
try {
  key = createPrivateKey(readFileSync(values.key));
} catch (error) {
  fail(`cannot read the key ${values.key}: ${error.message}`);
}
if (key.asymmetricKeyType !== 'ed25519') fail(`${values.key} is not an Ed25519 key`);

const signature = sign(null, Buffer.concat([context, payload]), key);
const envelope = {
  keyId: values['key-id'],
  payload: payload.toString('base64'),
  signature: signature.toString('base64'),
};
process.stdout.write(`${JSON.stringify(envelope, null, 2)}\n`);
